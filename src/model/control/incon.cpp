/*
 * Reads the water-quality constituent file on channel IUZQK into the shared common blocks and
 * lists what it read on LOUT. INCON first clears the earlier definitions, then takes the title,
 * head lines and site line by direct reads in a fixed order. After that GETCARD puts one card at a
 * time into BLKCHR, and the keyword in its id picks the handler, first for the global section and
 * then for the element blocks. The order matters: constituent positions come from the TYPE line,
 * coupling counts from the ARBCON1A lines, and the element lines need both. Bad input ends the
 * run, except that an element line for a constituent the run does not have is reported and
 * skipped.
 */
#include "model/control/incon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "io/upcase.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/reset.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/sprop.hpp"

namespace model {

namespace {

// Element lines give water-column rates per day; RATEQ holds them per second.
constexpr float SECONDS_PER_DAY = 86400.0f;

// Looks the channel up at each call, so the listing helpers follow the LOUT in force at that
// moment.
int32_t lout() { return BLK1.LOUT; }

/// Skips one line read directly from the file (end of file ends the run).
void skip_line(int32_t ch) {
    // One character is enough, because a formatted read uses up the whole record whatever it takes
    // from it.
    static const io::Format f("A1");
    std::string dummy(1, ' ');
    io::read(ch, f, io::Targets{io::text(dummy, 1)});
}

// Listing helpers of the global and element blocks.
void blank_line() { io::write_line(lout(), ""); }

void head_line(std::string_view head) {
    static const io::Format f("15X, A");
    blank_line();
    io::write(lout(), f, io::Items{head});
    blank_line();
}

/// One listing line: 10X, label, T50, F10.4, unit text.
void value_line(std::string_view label, float v, std::string_view unit = {}) {
    // T50 lines the numbers up at column 50 while 10X and the label end by column 49, that is for
    // labels of up to 39 characters. Longer labels need a format of their own, as in
    // global_algae1.
    static const io::Format f("10X, A, T50, F10.4, A");
    io::write(lout(), f, io::Items{label, v, unit});
}

// A blank field reads as 0, and a temperature coefficient of 0 would make 0^(T - 20). Taking 1
// instead gives 1^(T - 20) = 1, no temperature effect. An explicit 0 in the file is treated the
// same way.
float one_if_zero(float v) { return v == 0.0f ? 1.0f : v; }

/// Reads the value fields of the current card's data by a line description.
void read_card(const io::Format& f, const io::Targets& t) { io::read_text(BLKCHR.CARDBUF, f, t); }

/// Reads one direct line in the layout A5, A115 and checks its upper-cased keyword.
void read_keyword_line(int32_t ch, std::string_view keyword, std::string& key, std::string& values) {
    // The keyword passed in must be padded to five characters ("TYPE ", "PASS "), because the
    // comparison below is made on the full five-column field.
    static const io::Format f("A5, A115");
    key.assign(5, ' ');
    values.assign(115, ' ');
    io::read(ch, f, io::Targets{io::text(key, 5), io::text(values, 115)});
    // Makes the keyword test independent of the case used in the file.
    io::UPCASEN(key, 5);
    if (key != keyword) {
        const std::string word(io::trim_right(keyword));
        INCERR(lout(), "\"" + word + "\" line not found in ZQK", key, values);
    }
}

/// Reads per-constituent integers (23I5) of a head line into [out] a(1..nqal).
void read_head_ints(const std::string& values, Array1<int32_t, MQL>& a, int32_t nqal) {
    // 23 fields of 5 columns are exactly the 115 characters of values. Constituent 3, for example,
    // is read from characters 11 to 15 of values, which are columns 16 to 20 of the line.
    static const io::Format f("23I5");
    io::Targets t;
    for (int32_t k = 1; k <= nqal; ++k) t << a(k);
    io::read_text(values, f, t);
}

// The position variable of each constituent type code 1..15; the labels of each code are the
// default names and units of DEFNAM.
int32_t Blkcon::*const POSITIONS[15] = {
    nullptr,  // type 1 is numbered through IARB
    &Blkcon::IBOD, &Blkcon::IDO,  &Blkcon::IORGN, &Blkcon::INH3,  &Blkcon::INO2,  &Blkcon::INO3,   &Blkcon::IORGP,
    &Blkcon::IPO4, &Blkcon::IALG, &Blkcon::ITEMP, &Blkcon::ISSED, &Blkcon::ISAND, &Blkcon::ISALIN, &Blkcon::ICOLIF,
};

/// Clears what one constituent file defines, so that a later model call of the same process
/// reads its own file and not a mix with an earlier one.
void reset_definitions() {
    Blk1& b = BLK1;
    Blkcon& c = BLKCON;
    Blksnd& s = BLKSND;
    // The rate tables are cleared for all element types, so a type that gets neither a block of
    // its own nor a copy of type 0 has zero rates.
    b.RATEQ.fill(0.0f);
    b.RATEB.fill(0.0f);
    b.T90DARK.fill(0.0f);
    b.ALGEXT.fill(0.0f);
    b.EXTTYP.fill(0.0f);
    b.COLLIT.fill(0.0f);
    BLKBED.BEDDIF.fill(0.0f);
    BLKBED.BEDTHK.fill(0.0f);
    c.ALPH0 = c.ALPH5 = c.ALPH6 = c.PREFN = 0.0f;
    c.ALPHA14.fill(0.0f);
    // A temperature coefficient whose line the file lacks is 1, as a blank field on its line
    // is: no temperature dependence (0 would give 0^(T - 20), infinite below 20 degrees).
    c.THALG.fill(1.0f);
    c.THNIT.fill(1.0f);
    c.THPHO.fill(1.0f);
    c.THDOB.fill(1.0f);
    c.THCOL.fill(1.0f);
    // These start at 0, unlike the coefficients above. global_arbcon replaces zeros by 1 for the
    // constituents it reads, and check_arbitrary_count stops the run when a numbered one has no
    // such line.
    c.THARBS.fill(0.0f);
    c.THARBB.fill(0.0f);
    c.THARBC.fill(0.0f);
    c.XKL = c.XKN = c.XKP = c.XKNIT = c.XKLMIN = 0.0f;
    c.EXTALG.fill(0.0f);
    c.IREAER = 0;
    c.ICOUPL.fill(0);
    c.NCPL.fill(0);
    c.ARBNAM.fill(std::string(4, ' '));
    // global_sand appends its size classes after NSCLS, so the count has to start again from 0 for
    // each file.
    s.NSCLS = 0;
    s.DSAND.fill(0.0f);
    s.ISANDC.fill(0);
    s.SGSAND = s.SNDW2 = s.CLDEP = s.CLERO = s.VISC = 0.0f;
    s.SNDREL(0) = 0.0f;
    s.SNDW3 = s.D50S = s.D90S = 0.0f;
    s.SMODE = 0;
    reset_sediment_properties();
}

// ---------------------------------------------------------------------------------------------
// Global section lines.

void global_algae1() {
    Blkcon& c = BLKCON;
    // The 8 skipped columns and eight 8-column fields use up the card's 72 data columns. As in
    // Fortran, F8.4 implies four decimals when the field has no decimal point: 10470 is read as
    // 1.0470, while 1.047 is read as written.
    static const io::Format f("8X, 8F8.4");
    read_card(f, io::Targets{&c.ALPH0, &c.ALPHA14(1), &c.ALPHA14(2), &c.ALPHA14(3), &c.ALPHA14(4), &c.THALG(1),
                             &c.THALG(2), &c.THALG(3)});
    // The ninth value of the layout lies past the card's last column.
    c.PREFN = 0.0f;
    // Only the temperature factors get the default of 1; a blank in the other fields of the line
    // stays 0.
    for (long i = 1; i <= 3; ++i) c.THALG(i) = one_if_zero(c.THALG(i));
    // The next two formats are for labels too long for T50. The photosynthesis label has 42
    // characters and, after 10X, ends in column 52, so its value starts at 53; the preference
    // label has 41 and its value starts at 52.
    static const io::Format t53("10X, A, T53, F7.4, A");
    static const io::Format t52("10X, A, T52, F8.4");
    head_line(" GLOBAL ALGAE RATES");
    value_line("CONVERSION FACTOR MuG - CHLA TO MG -A", c.ALPH0);
    value_line("NITROGEN FRACTION OF ALGAL BIOMASS", c.ALPHA14(1), "   (gm N per gm A)");
    value_line("ORGANIC PHOS FRACTION OF ALGAL BIOMASS", c.ALPHA14(2), "   (gm P per gm A)");
    io::write(lout(), t53,
              io::Items{std::string_view("O2 PROD RATE PER UNIT ALGAL PHOTOSYNTHESIS"), c.ALPHA14(3),
                        std::string_view("   (gm O per gm A)")});
    value_line("O2 UPTAKE PER UNIT ALGAE RESPIRED", c.ALPHA14(4), "   (gm O per gm A)");
    value_line("ALGAE GROWTH RATE TEMP FACTOR", c.THALG(1));
    value_line("ALGAE RESPIRATION RATE TEMP FACTOR", c.THALG(2));
    value_line("ALGAE SETTLING RATE TEMP FACTOR", c.THALG(3));
    io::write(lout(), t52, io::Items{std::string_view("ALGAE PREF FACTOR FOR (NH3 - N) (0. - 1.)"), c.PREFN});
}

void global_algae2() {
    Blkcon& c = BLKCON;
    static const io::Format f("8X, 6F8.4");
    // Blank fields stay 0 here: these are half-saturation and extinction coefficients, for which 1
    // would not be a neutral value.
    read_card(f, io::Targets{&c.XKL, &c.XKN, &c.XKP, &c.EXTALG(1), &c.EXTALG(2), &c.EXTALG(3)});
    value_line("ALGAE LIGHT HALF SAT COEF", c.XKL, "   (KJ/m2.sec) or(Langleys/min)");
    value_line("ALGAE NITROGEN HALF SAT COEF", c.XKN, "   (mg/l)");
    value_line("ALGAE PO4 HALF SAT COEF", c.XKP, "   (mg/l)");
    value_line("NON ALGAE LIGHT EXTINCT COEF", c.EXTALG(1), "   (1/m)");
    value_line("LIN ALGAE SELF SHADING COEF", c.EXTALG(2), "   (1/m-mg/l A)");
    value_line("NON-LIN ALGAE SELF SHADING COEF", c.EXTALG(3), "   (1/m-(mg/l A)**2/3)");
}

void global_nitro() {
    Blkcon& c = BLKCON;
    static const io::Format f("8X, 8F8.4");
    read_card(
        f, io::Targets{&c.ALPH5, &c.ALPH6, &c.THNIT(1), &c.THNIT(2), &c.THNIT(3), &c.THNIT(4), &c.THNIT(5), &c.XKNIT});
    // XKNIT, the last field of the line, is left out of this loop: a blank inhibition coefficient
    // must stay 0 and not become 1.
    for (long i = 1; i <= 5; ++i) c.THNIT(i) = one_if_zero(c.THNIT(i));
    head_line(" GLOBAL NITROGEN RATES");
    value_line("O2 UPTAKE PER UNIT NH3 OXYDATION", c.ALPH5, "   (gm O per gm NH3)");
    value_line("O2 UPTAKE PER UNIT NO2 OXYDATION", c.ALPH6, "   (gm O per gm NO2)");
    value_line("TEMP COEF FOR ORG NITROGEN DECAY", c.THNIT(1));
    value_line("TEMP COEF FOR ORG NITROGEN SETTLING", c.THNIT(2));
    value_line("TEMP COEF FOR AMMONIA DECAY", c.THNIT(3));
    value_line("TEMP COEF FOR AMMONIA BENTHIC SOURCES", c.THNIT(4));
    value_line("TEMP COEF FOR NITRITE DECAY", c.THNIT(5));
    value_line("1ST ORDER NITRIFICATION INHIBITION COEF", c.XKNIT);
}

void global_phos() {
    Blkcon& c = BLKCON;
    static const io::Format f("8X, 3F8.4");
    read_card(f, io::Targets{&c.THPHO(1), &c.THPHO(2), &c.THPHO(3)});
    for (long i = 1; i <= 3; ++i) c.THPHO(i) = one_if_zero(c.THPHO(i));
    head_line(" GLOBAL PHOSPHOROUS RATES");
    value_line("TEMP COEF FOR ORG PHOS DECAY", c.THPHO(1));
    value_line("TEMP COEF FOR ORG PHOS SETTLING", c.THPHO(2));
    value_line("TEMP COEF FOR PO4 BENTHIC SOURCES", c.THPHO(3));
}

void global_reaer() {
    Blkcon& c = BLKCON;
    // IREAER sits in the first 8 columns, which most of the other global lines skip with 8X.
    static const io::Format f("I8, 5F8.0");
    float unused[4] = {};
    read_card(f, io::Targets{&c.IREAER, &c.XKLMIN, &unused[0], &unused[1], &unused[2], &unused[3]});
}

void global_dobod() {
    Blkcon& c = BLKCON;
    static const io::Format f("8X, 5F8.4");
    float fifth = 0.0f;
    read_card(f, io::Targets{&c.THDOB(1), &c.THDOB(2), &c.THDOB(3), &c.THDOB(4), &fifth});
    for (long i = 1; i <= 4; ++i) c.THDOB(i) = one_if_zero(c.THDOB(i));
    fifth = one_if_zero(fifth);
    head_line(" GLOBAL DO / BOD RATES");
    value_line("TEMP COEF FOR BOD DECAY", c.THDOB(1));
    value_line("TEMP COEF FOR BOD SETTLING", c.THDOB(2));
    value_line("TEMP COEF FOR DO  BENTHIC DEMANDS", c.THDOB(3));
    value_line("TEMP COEF FOR DO  REAERATION RATE", c.THDOB(4));
    value_line("TEMP COEF FOR BED BOD DECAY", fifth);
}

void global_do() {
    Blkcon& c = BLKCON;
    static const io::Format f("8X, F8.4");
    // Replaces the default that INCON set before the global section. There is no test for blank
    // here, so a DO line with an empty field sets O2C to 0.
    read_card(f, io::Targets{&c.O2C});
    value_line("O2 UPTAKE PER UNIT C OXYDATION", c.O2C, "   (gm O per gm C)");
}

void global_colif() {
    Blkcon& c = BLKCON;
    // No 8X in this layout: the decay coefficient is read from the first 8 columns of the card's
    // data.
    static const io::Format f("2F8.0");
    read_card(f, io::Targets{&c.THCOL(1), &c.THCOL(2)});
    c.THCOL(1) = one_if_zero(c.THCOL(1));
    c.THCOL(2) = one_if_zero(c.THCOL(2));
    head_line(" GLOBAL COLIFORM RATES");
    value_line("TEMP COEF FOR DECAY", c.THCOL(1));
    value_line("TEMP COEF FOR SETTLING", c.THCOL(2));
}

void global_css1() {
    // The sediment-property reader reads from the CSS1 line itself.
    io::backspace(BLKTIM.IUZQK);
    SPROP();
    VISCOS();
}

void global_sand2() {
    Blksnd& s = BLKSND;
    static const io::Format f("8X, 3F8.4, I8");
    // SMODE has no default. A blank field gives 0, which is none of the options 1 to 3 and stops
    // the run below with code 7921.
    read_card(f, io::Targets{&s.SNDW3, &s.D50S, &s.D90S, &s.SMODE});
    static const io::Format g("10X, 'SAND GRAIN SIZES: d35=', F10.4, '; d50=', F10.4, ' d90=', F10.4");
    io::write(lout(), g, io::Items{s.SNDW3, s.D50S, s.D90S});
    switch (s.SMODE) {
        case 1: io::write_free(lout(), io::Items{std::string_view("Using Ackers and White")}); break;
        case 2: io::write_free(lout(), io::Items{std::string_view("Using Van Rijn")}); break;
        case 3: io::write_free(lout(), io::Items{std::string_view("Using Browlie")}); break;
        default:
            io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("Illegal transport formulae option")});
            io::write_free(lout(), io::Items{std::string_view("Illegal transport formulae option")});
            io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in INCON")});
            io::stop_code(7921);
    }
}

void global_sand() {
    Blksnd& s = BLKSND;
    float dmin = 0.0f, dmax = 0.0f, classes = 0.0f;
    static const io::Format f("8X, 8F8.4");
    // The class count is read as a real number like its neighbours and rounded further down.
    read_card(f, io::Targets{&dmin, &dmax, &classes, &s.SGSAND, &s.SNDW2, &s.CLDEP, &s.CLERO, &s.SNDREL(0)});
    // The ninth value, the bed Manning coefficient, lies past the card's 80 columns: it is read
    // from columns 81-88 of the line itself (blank, so 0, when the line is shorter).
    static const io::Format manning_field("80X, F8.4");
    // GETCARD has already passed this line. One record back and one record read leave the file
    // where it was, so the next GETCARD goes on with the line after SAND.
    io::backspace(BLKTIM.IUZQK);
    io::read(BLKTIM.IUZQK, manning_field, io::Targets{&s.VISC});
    head_line(" GLOBAL SAND RATES");
    value_line("SPECIFIC GRAVITY OF SAND", s.SGSAND);
    value_line("GRAIN SHAPE FACTOR", s.SNDW2);
    value_line("CHAR LEN FACTOR FOR DEPSN", s.CLDEP);
    value_line("CHAR LEN FACTOR FOR EROSN", s.CLERO);
    value_line("FALL VELOCITY FOR SAND", s.SNDREL(0), "   (M/SEC)");
    static const io::Format manning("10X, A, T50, F10.3");
    io::write(lout(), manning, io::Items{std::string_view("MANNING COEFFICIENT FOR BED"), s.VISC});

    // Geometric size classes between the two diameters. The count is checked before it moves
    // the class counter: every class needs a slot of the capacity table.
    const int32_t room = int32_t(s.SANDCAP.size()) - s.NSCLS;
    // Equal diameters make one class, whatever count the line gives.
    int32_t n = 1;
    if (dmin != dmax) {
        // Adding 0.5 before the truncation rounds to the nearest whole number, so 3.9999 still
        // gives 4 classes. The test is written as a negation so that a count that is not a number
        // fails it too, and it comes before the conversion because converting a real outside the
        // integer range is undefined.
        const float rounded = classes + 0.5f;
        if (!(rounded >= 0.0f && rounded < float(room + 1)))
            range_stop({"INCON", "SAND LINE"}, "NUMBER OF SAND CLASSES", classes);
        n = int32_t(rounded);
    }
    // Also covers the single class of equal diameters, which skips the test above: with a full
    // table room is 0 and n is 1.
    if (n > room) range_stop({"INCON", "SAND LINE"}, "SAND CLASS", s.NSCLS + n);
    // r is the ratio between neighbouring class limits. For 0.1 to 1.6 mm in 4 classes r =
    // 16^(1/4) = 2, so the limits are 0.1, 0.2, 0.4, 0.8 and 1.6.
    const float r = std::pow(dmax / dmin, 1.0f / float(n));
    io::Items items{dmin, dmax, n};
    // The first mean is the geometric mean of the limits dmin and dmin * r; each later one is r
    // times the one before. In the example the means are 0.1414, 0.2828, 0.5657 and 1.1314 mm.
    float d = std::sqrt(dmin * dmin * r);
    for (int32_t i = 1; i <= n; ++i) {
        s.DSAND(s.NSCLS + i) = d;
        items << d;
        d = d * r;
    }
    // ISANDC keeps the first and last slot of this line's classes, 1 and 4 for four classes in an
    // empty table. Both are worked out from the old count, so NSCLS may be raised only after them.
    s.ISANDC(1) = s.NSCLS + 1;
    s.ISANDC(2) = s.NSCLS + n;
    s.NSCLS = s.NSCLS + n;
    static const io::Format g(
        "10X, 'SAND GRAIN SIZES FROM    ', F10.4, '  TO', F10.4, /, 10X, 'ARE ASSIGNED THIS "
        "CLASSIFICATION AND DIVIDED INTO', I5, ' CLASS INTERVALS', /, 9X, ' GEOMETRIC MEAN "
        "DIAMETERS (MM) ARE', /, 10X, 15F8.4");
    io::write(lout(), g, items);
    VISCOS();
}

/// ARBCON1A line n and the ARBCON1B line that must follow it.
void global_arbcon(int32_t n) {
    Blkcon& c = BLKCON;
    Blkchr& ch = BLKCHR;
    // n is the running count of ARBCON1A lines and indexes all the tables below, so it is checked
    // before anything is stored.
    if (n > int32_t(MARBQ)) INCERR(lout(), "Too many Arbitrary Constituents in ZQK", ch.CARDID, ch.CARDBUF);
    // The name is in columns 5 to 8 of the data, inside the 8 columns the format below skips. It
    // must be taken now, because reading the ARBCON1B line overwrites CARDBUF.
    c.ARBNAM(n) = ch.CARDBUF.substr(4, 4);
    static const io::Format f("8X, 7I8");
    io::Targets t;
    // Column 1 receives the number of couplings, columns 2 to 7 the positions of the coupled
    // constituents.
    for (long j = 1; j <= 7; ++j) t << c.ICOUPL(n, j);
    read_card(f, t);
    const int32_t ncpl = c.ICOUPL(n, 1);
    constexpr InputSite line{"INCON", "ARBCON1A LINE"};
    // The limit keeps i + 1 within the columns of ICOUPL in the loop below. A count of zero or
    // less passes and means no coupling, since the loops over the couplings then do not run.
    if (ncpl > int32_t(MARBQ)) range_stop(line, "COUPLED CONSTITUENT COUNT", ncpl);
    // A coupled slot above NQAL but inside the constituent tables is read: it holds zeros.
    for (int32_t i = 1; i <= ncpl; ++i) verify_index(line, "COUPLED CONSTITUENT", c.ICOUPL(n, i + 1), 1, MQL);
    c.NCPL(n) = ncpl;
    static const io::Format g("15X, ' ARBITRARY CONSTITUENT ', A8, A");
    blank_line();
    if (ncpl < 1) {
        io::write(lout(), g, io::Items{std::string_view(c.ARBNAM(n)), std::string_view(" NO COUPLING")});
        blank_line();
        blank_line();
    } else {
        io::write(lout(), g, io::Items{std::string_view(c.ARBNAM(n)), std::string_view(" COUPLING")});
        blank_line();
        static const io::Format h("10X, 'BY NUMBER COUPLED CONSTITUENTS ARE', /, 15X, 6I5");
        io::Items items;
        // Lists all six slots, so the ones beyond the count appear as they stand on the line, 0
        // when blank.
        for (long j = 2; j <= 7; ++j) items << c.ICOUPL(n, j);
        io::write(lout(), h, items);
    }

    // The two lines are a pair: the second carries no number of its own and belongs to constituent
    // n only because it follows directly.
    GETCARD(BLKTIM.IUZQK, ch.CARDID, ch.CARDBUF);
    if (!card_is("ARBCON1B")) INCERR(lout(), "Expected Global Param line \"ARBCON1B\" in ZQK", ch.CARDID, ch.CARDBUF);
    static const io::Format b("9F8.0");
    io::Targets tb{&c.THARBS(n), &c.THARBB(n)};
    // As many coupling coefficients are read as the first line announced, in the same order as its
    // constituents.
    for (int32_t i = 1; i <= ncpl; ++i) tb << c.THARBC(n, i);
    read_card(b, tb);
    // Blank coefficients become 1 here, which also removes the zeros left by reset_definitions.
    // The coupled ones need it only up to the count.
    c.THARBS(n) = one_if_zero(c.THARBS(n));
    c.THARBB(n) = one_if_zero(c.THARBB(n));
    for (int32_t i = 1; i <= ncpl; ++i) c.THARBC(n, i) = one_if_zero(c.THARBC(n, i));
    static const io::Format rates("20X, ' GLOBAL RATES'");
    blank_line();
    io::write(lout(), rates);
    blank_line();
    value_line("TEMP COEF FOR SETTLING", c.THARBS(n));
    value_line("TEMP COEF FOR BENTHIC DEMANDS", c.THARBB(n));
    if (ncpl > 0) {
        static const io::Format g("10X, 'TEMP COEF FOR FOR COUPLED CONSTIT', I4, T50, F10.4");
        for (int32_t i = 1; i <= ncpl; ++i) io::write(lout(), g, io::Items{i, c.THARBC(n, i)});
        blank_line();
    }
}

[[noreturn]] void unrecognized(std::string_view kind) {
    const Blkchr& ch = BLKCHR;
    for (int out : {io::CONSOLE_OUT, lout()}) {
        // Both channels get the id and the data of the card, so the line can be found in the file
        // from the console or from the listing.
        io::write_line(out, "");
        io::write_line(out, kind);
        io::write_line(out, "ID   =" + ch.CARDID);
        io::write_line(out, "LINE =" + ch.CARDBUF);
    }
    io::stop_code(7920);
}

/// The global section, up to the line whose id begins "ENDGLOB". Returns the ARBCON1A count.
int32_t global_section() {
    Blkchr& ch = BLKCHR;
    // Counts the ARBCON1A lines. The count is also the number each of them is stored under, so
    // their order in the file has to be that of the type-1 constituents on the TYPE line.
    int32_t narbcon = 0;
    for (;;) {
        GETCARD(BLKTIM.IUZQK, ch.CARDID, ch.CARDBUF);
        if (card_is("ENDGLOB")) return narbcon;
        // Ids are tested in the order written, and one keyword may be the beginning of another.
        // The DO keyword is therefore padded with blanks, which keeps it apart from DO-BOD.
        if (card_is("ALGAE1")) global_algae1();
        else if (card_is("ALGAE2")) global_algae2();
        else if (card_is("NITRO")) global_nitro();
        else if (card_is("PHOS")) global_phos();
        else if (card_is("REAER")) global_reaer();
        else if (card_is("DO-BOD")) global_dobod();
        else if (card_is("DO    ")) global_do();
        else if (card_is("COLIF")) global_colif();
        else if (card_is("CSS1")) global_css1();
        else if (card_is("SAND2")) global_sand2();  // before SAND, which its id also matches
        else if (card_is("SAND")) global_sand();
        else if (card_is("ARBCON1A")) global_arbcon(++narbcon);
        else unrecognized("Unrecognized Global Data Line Type");
    }
}

// ---------------------------------------------------------------------------------------------
// Element section.

/// The arbitrary-constituent number n from the character at 1-based position pos of the id.
int32_t arb_number(std::string_view id, std::size_t pos, std::string_view word) {
    // One digit is read: "ARBCON3" with pos 7 gives 3 and "BARBCON2" with pos 8 gives 2. A blank
    // reads as 0 and is refused by the range test.
    static const io::Format f("I1");
    int32_t n = 0;
    io::read_text(id.substr(pos - 1, 1), f, io::Targets{&n});
    if (n < 1 || n > int32_t(MARBQ))
        INCERR(lout(), "\"" + std::string(word) + "\" value out of range in ZQK", BLKCHR.CARDID, BLKCHR.CARDBUF);
    return n;
}

// Reports only and does not stop: the caller then drops the line, so a file may carry rates for
// constituents that are not in this run.
void cannot_match(int32_t t) {
    const std::string tail = "  " + BLKCHR.CARDID;
    for (int out : {io::CONSOLE_OUT, lout()}) {
        io::write_free(out, io::Items{std::string_view(" Cannot match NAME for element type ")});
        io::write_free(out, io::Items{std::string_view(" TYPE NO, NAMEC = "), t, std::string_view(tail)});
    }
}

void coupled_lines(std::string_view label, int32_t n, const float V[9]) {
    static const io::Format f("10X, A, I2, F8.4, '   (1/DAY)'");
    // V[1] and V[2] come before the couplings, so coupling i is in V[i + 2]. With the limit of six
    // couplings the last one is V[8], the end of the array.
    for (int32_t i = 1; i <= BLKCON.NCPL(n); ++i) io::write(lout(), f, io::Items{label, i, V[i + 2]});
}

/// One element line of block t: listing, then the rate store.
void element_line(int32_t t) {
    Blk1& b = BLK1;
    Blkcon& c = BLKCON;
    const std::string_view id = BLKCHR.CARDID;
    // Element 0 is left unused so that the indices match the field numbers on the line and the
    // slots of the rate tables.
    float V[9] = {};  // V[1..8]
    static const io::Format f("8F8.0");
    read_card(f, io::Targets{&V[1], &V[2], &V[3], &V[4], &V[5], &V[6], &V[7], &V[8]});

    int32_t k = 0;      // constituent position addressed
    bool bed = false;   // bed table instead of the water-column table
    bool store = true;  // whether the line has a rate store at all
    // Sets k to the constituent's position and tells whether there is one. Position 0 means that
    // the TYPE line did not name this constituent; the callers then return before listing or
    // storing anything.
    auto need = [&](int32_t position) {
        if (position == 0) {
            cannot_match(t);
            return false;
        }
        k = position;
        return true;
    };

    if (card_is("ALGAE")) {
        if (!need(c.IALG)) return;
        value_line("MAXIMUM ALGAE GROWTH RATE ", V[1], "   (1/DAY)");
        value_line("ALGAE RESPIRATION RATE ", V[2], "   (1/DAY)");
        value_line("ALGAE SETTLING RATE", V[3], "   (M/DAY)");
        // Kept a second time in a table of its own, in the unit of the file; the copy in RATEQ is
        // divided by the seconds of a day like the rest of the line.
        b.ALGEXT(t) = V[4];
    } else if (card_is("ORG-N")) {
        if (!need(c.IORGN)) return;
        value_line("ORG-N TO NH3 CONVERT RATE", V[1], "   (1/DAY)");
        value_line("ORG-N SETTLING RATE", V[2], "   (M/DAY)");
    } else if (card_is("NH3")) {
        if (!need(c.INH3)) return;
        value_line("NH3 TO NO2   CONVERT RATE", V[1], "   (1/DAY)");
        value_line("BENTHOS SOURCE RATE OF NH3", V[2], "   (MG/M2.DAY)");
        // Changes milligrams to grams after the listing, which shows the value as given. Grams per
        // m2 over a depth in metres are g/m3, the same as mg/l. A source of 50 becomes 0.05 here
        // and about 5.79E-7 per second in RATEQ.
        V[2] = V[2] / 1000.0f;
    } else if (card_is("NO2")) {
        if (!need(c.INO2)) return;
        value_line("NO2 TO NO3   CONVERT RATE", V[1], "   (1/DAY)");
    } else if (card_is("NO3")) {
        if (!need(c.INO3)) return;
        value_line("NO3 DENITRIFICATION RATE", V[1], "   (1/DAY)");
    } else if (card_is("ORG-P")) {
        if (!need(c.IORGP)) return;
        value_line("ORG-P DECAY RATE", V[1], "   (1/DAY)");
        value_line("ORG-P SETTLING RATE", V[2], "   (M/DAY)");
    } else if (card_is("PO4")) {
        if (!need(c.IPO4)) return;
        value_line("BENTHOS SOURCE RATE OF PO4", V[1], "   (MG/M2.DAY)");
        value_line("PO4 DECAY RATE", V[2], "   (1/DAY)");
        // For PO4 the benthic source is the first field, not the second as for NH3, so the change
        // to grams applies to V[1].
        V[1] = V[1] / 1000.0f;
    } else if (card_is("BOD")) {
        if (!need(c.IBOD)) return;
        value_line("BOD   DECAY RATE", V[1], "   (1/DAY)");
        value_line("BOD   SETTLING RATE", V[2], "   (M/DAY)");
    } else if (card_is("DO")) {
        if (!need(c.IDO)) return;
        value_line("DO DEMAND RATE OF SEDIMENT", V[1], "   (MG/M2.DAY)");
        V[1] = V[1] / 1000.0f;
    } else if (card_is("COLIF")) {
        if (!need(c.ICOLIF)) return;
        head_line("RATES FOR COLIFORM");
        value_line("SETTLING RATE", V[1], "   (M/DAY)");
        value_line("DARK DECAY RATE", V[2], "   (1/HR)");
        value_line("LIGHT COEF", V[3], "   (1/HR)");
        value_line("EXTINCTION COEF", V[4], "   (1/M)");
        // These three tables keep the values as the file gives them, the two rates still per hour.
        // Code that reads them must not assume the per-second scale of RATEQ.
        b.T90DARK(t) = V[2];
        b.COLLIT(t) = V[3];
        b.EXTTYP(t) = V[4];
    } else if (card_is("ARBCON")) {
        // The digit in the id is the arbitrary constituent's own number; IARB turns it into a
        // position among all constituents.
        const int32_t n = arb_number(id, 7, "ARBCONx");
        if (!need(c.IARB(n))) return;
        static const io::Format h("15X, 'RATES FOR ARBITRARY CONSTITUENT', I5");
        blank_line();
        io::write(lout(), h, io::Items{n});
        blank_line();
        value_line("SETTLING RATE", V[1], "   (M/DAY)");
        value_line("BENTHOS SOURCE RATE", V[2], "   (MG/M2.DAY)");
        coupled_lines("1ST ORDER GROWTH RATE - COUPLED CONSTIT", n, V);
        V[2] = V[2] / 1000.0f;
    } else if (card_is("BTEMP")) {
        if (!need(c.ITEMP)) return;
        // Sends the values to RATEB, which is stored without the division by SECONDS_PER_DAY, so
        // bed rates stay per day.
        bed = true;
        value_line("BED TEMPERATURE: DIFFUSION RATE", V[1], "   (1/DAY)");
        value_line("BED TEMPERATURE: EQUIV THICKNESS OF WATER", V[2], "   (METERS)");
    } else if (card_is("BEDDIF")) {
        static const io::Format g("10X, 'BED DIFFUSION COEF.', T50, 1P, E10.3, '   (M2/SEC)'");
        io::write(lout(), g, io::Items{V[1]});
        BLKBED.BEDDIF(t) = V[1];
        // This line belongs to the element type and not to a constituent. k is still 0, so it must
        // not reach the store at the end.
        store = false;
    } else if (card_is("BEDTHK")) {
        static const io::Format g("10X, 'BED THICKNESS', T50, F10.3, '   (M)'");
        io::write(lout(), g, io::Items{V[1]});
        BLKBED.BEDTHK(t) = V[1];
        // One element type with a bed thickness above zero is enough to set the flag. A later zero
        // thickness does not take it back; only INCON clears it.
        if (V[1] > 0.0f) BLKBED.IBEDACT = 1;
        store = false;
    } else if (card_is("BARBCON")) {
        // The digit is at position 8 because the keyword is one letter longer than ARBCON.
        const int32_t n = arb_number(id, 8, "BARBCONx");
        if (!need(c.IARB(n))) return;
        bed = true;
        coupled_lines("1ST ORDER GROWTH RATE - COUPLED BED CONSTIT", n, V);
    } else {
        unrecognized("Unrecognized Element Data Line Type");
    }
    if (!store) return;
    // All eight slots are written, blank fields as 0. A second line for the same constituent and
    // type therefore replaces the first completely, and so does a type's own line over values
    // copied from type 0.
    for (long s = 1; s <= 8; ++s) {
        if (bed) b.RATEB(k, s, t) = V[s];
        else b.RATEQ(k, s, t) = V[s] / SECONDS_PER_DAY;
    }
}

/// Copies every per-type value of element type 0 to types 1..nmat. The tables end at type 100
/// (elements read them at their material type modulo 100), so higher types are not copied to.
void copy_type0(int32_t nmat) {
    Blk1& b = BLK1;
    Blkbed& d = BLKBED;
    // Without this limit a material number above MMAT would write past the end of the tables.
    const int32_t last = std::min(nmat, int32_t(MMAT));
    for (int32_t t = 1; t <= last; ++t) {
        for (long s = 1; s <= 8; ++s)
            for (long k = 1; k <= long(MQL); ++k) {
                // Overwrites what the type holds already. Type 0 works as a default only when its
                // block comes before the blocks of the types that differ from it.
                b.RATEQ(k, s, t) = b.RATEQ(k, s, 0);
                b.RATEB(k, s, t) = b.RATEB(k, s, 0);
            }
        b.ALGEXT(t) = b.ALGEXT(0);
        b.T90DARK(t) = b.T90DARK(0);
        b.COLLIT(t) = b.COLLIT(0);
        b.EXTTYP(t) = b.EXTTYP(0);
        d.BEDDIF(t) = d.BEDDIF(0);
        d.BEDTHK(t) = d.BEDTHK(0);
    }
}

void element_section() {
    Blkchr& ch = BLKCHR;
    const int32_t nmat = BLK1.NMAT;
    // Leaves room for nmat + 1 blocks, type 0 and one for each material. When all of them are
    // present the loop ends by itself and the ENDDATA line is not read.
    for (int32_t block = 0; block <= nmat; ++block) {
        GETCARD(BLKTIM.IUZQK, ch.CARDID, ch.CARDBUF);
        if (card_is("ENDDATA")) return;
        if (!card_is("ELEMTYPE")) {
            io::write_free(io::CONSOLE_OUT, io::Items{std::string_view(" Expecting ELEMTYPE line ")});
            io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in INCON")});
            io::stop_code(7920);
        }
        int32_t t = 0;
        static const io::Format f("I8");
        read_card(f, io::Targets{&t});
        // t indexes the rate tables directly, so it is checked before a line of the block is read.
        // 0 is allowed and stands for the defaults of all types.
        verify_index({"INCON", "ELEMTYPE LINE"}, "ELEMENT TYPE", t, 0, MMAT);
        static const io::Format h("15X, ' RATE PROPERTIES FOR ELEMENT TYPE', I5");
        blank_line();
        blank_line();
        io::write(lout(), h, io::Items{t});
        blank_line();
        // A block may take at most 100 cards, its ENDELEM line included. After the hundredth card
        // the next one must be ELEMTYPE or ENDDATA.
        for (int line = 1; line <= 100; ++line) {
            GETCARD(BLKTIM.IUZQK, ch.CARDID, ch.CARDBUF);
            if (card_is("ENDELEM ")) break;
            element_line(t);
        }
        // Done after the whole block is read, so that the copies hold every line of type 0.
        if (t == 0) copy_type0(nmat);
    }
}

/// Line 1: the title, echoed to the listing.
void read_title(int32_t zqk) {
    std::string title(80, ' ');
    static const io::Format f("A80");
    io::read(zqk, f, io::Targets{io::text(title, 80)});
    static const io::Format g("5X, '  HEADER ON QUALITY DATA FILE'");
    static const io::Format h("6X, A80");
    blank_line();
    blank_line();
    io::write(lout(), g);
    blank_line();
    io::write(lout(), h, io::Items{std::string_view(title)});
    blank_line();
    blank_line();
}

/// The solution sets from the PASS values: NPASS, NQGL, IQLST (members in ascending slot order,
/// negated for a negative PASS value), NPS; NPASS is listed.
void build_solution_sets(int32_t nqal) {
    Blkcon& c = BLKCON;
    // There is at least one pass, even without constituents. The number of passes is the largest
    // magnitude on the PASS line.
    c.NPASS = 1;
    for (int32_t k = 1; k <= nqal; ++k) c.NPASS = std::max(c.NPASS, std::abs(c.IPASSK(k)));
    io::write_free(lout(), io::Items{std::string_view("          NUMBER OF SOLUTION PASSES ="), c.NPASS});
    c.IQLST.fill(0);
    c.NQGL.fill(0);
    for (int32_t p = 1; p <= c.NPASS; ++p) {
        int32_t j = 0;
        for (int32_t k = 1; k <= nqal; ++k) {
            // A PASS value of 0 matches no p, so that constituent is in none of the sets. For PASS
            // values 1, -2, 1 there are two passes: set 1 holds 1 and 3, set 2 holds -2.
            if (std::abs(c.IPASSK(k)) != p) continue;
            ++j;
            c.IQLST(p, j) = c.IPASSK(k) < 0 ? -k : k;
        }
        // May be 0 when the PASS values leave a gap, for instance 1 and 3 without a 2.
        c.NQGL(p) = j;
    }
    c.NPS = c.NPASS + 1;
}

/// The TYPE, PASS, optional BEDM and CONV lines, read directly, and the solution sets.
void read_head_lines(int32_t zqk, int32_t nqal) {
    Blkcon& c = BLKCON;
    std::string key, values;
    read_keyword_line(zqk, "TYPE ", key, values);
    read_head_ints(values, c.ITYPQ, nqal);
    BLKSND.GRAV = 9.807f;
    BLKSND.RHOWS = 1000.0f;

    read_keyword_line(zqk, "PASS ", key, values);
    read_head_ints(values, c.IPASSK, nqal);
    // The largest magnitude becomes NPASS, so this check also holds the number of passes to MQL.
    for (int32_t k = 1; k <= nqal; ++k)
        verify_index({"INCON", "PASS LINE"}, "PASS VALUE", c.IPASSK(k), -int32_t(MQL), MQL);

    // Optional BEDM line; the line after it (or this line) must be CONV.
    static const io::Format f("A5, A115");
    // read_keyword_line cannot be used here: it would stop the run at a file that has no BEDM
    // line.
    key.assign(5, ' ');
    values.assign(115, ' ');
    io::read(zqk, f, io::Targets{io::text(key, 5), io::text(values, 115)});
    io::UPCASEN(key, 5);
    // Without a BEDM line no constituent has a bed value, and nothing remains from an earlier
    // call.
    c.IBEDM.fill(0);
    if (key == "BEDM ") {
        read_head_ints(values, c.IBEDM, nqal);
        // Reads over key and values, so that from here on both hold the line that must be CONV,
        // whether or not BEDM was present.
        io::read(zqk, f, io::Targets{io::text(key, 5), io::text(values, 115)});
        io::UPCASEN(key, 5);
    }
    c.NBEDQ = 0;
    // The copy covers the whole table, while only positions up to nqal are counted in NBEDQ.
    for (int32_t k = 1; k <= int32_t(MQL); ++k) {
        c.IBEDQ(k) = c.IBEDM(k);
        if (k <= nqal && c.IBEDM(k) != 0) ++c.NBEDQ;
    }

    build_solution_sets(nqal);

    if (key != "CONV ") INCERR(lout(), "\"CONV\" line not found in ZQK", key, values);
    static const io::Format g("23F5.0");
    io::Targets t;
    for (int32_t k = 1; k <= nqal; ++k) t << BLKSAV.CONV(k);
    io::read_text(values, g, t);
    // A negative tolerance is never met: the iterations would run to their limit unasked (0
    // asks for exact convergence, which the limit ends). The line is named as it stands in the
    // file.
    for (int32_t k = 1; k <= nqal; ++k)
        if (BLKSAV.CONV(k) < 0.0f)
            INCERR(lout(), "\"CONV\" value of constituent " + std::to_string(k) + " is negative in ZQK", "",
                   io::last_line_read(zqk));
}

/// Labels of every constituent and the position of each type; type-1 constituents are numbered
/// through IARB/NARB.
void set_labels_and_positions(int32_t nqal) {
    Blkcon& c = BLKCON;
    Blkchr& ch = BLKCHR;
    // Clears the positions of an earlier file, since 0 is how element_line recognizes an absent
    // constituent. Type 1 has a null entry and is passed over.
    for (int32_t Blkcon::*position : POSITIONS)
        if (position) c.*position = 0;
    c.NARB = 0;
    c.IARB.fill(0);
    BLKTIM.METSW = 0;
    for (int32_t k = 1; k <= nqal; ++k) {
        const int32_t type = c.ITYPQ(k);
        // The fallback for a type code outside 1 to 15. Such a constituent keeps this unit and the
        // name it already has, and gets no position.
        ch.CUNIT(k) = "   MG/L ";
        if (type < 1 || type > 15) continue;
        ch.CNAME(k) = ch.DEFNAM(type, 1);
        ch.CUNIT(k) = ch.DEFNAM(type, 2);
        // Types 11, 1, 3, 1 on the TYPE line, for example, give ITEMP = 1, IARB(1) = 2, IDO = 3
        // and IARB(2) = 4. If a type other than 1 appears twice, the later constituent takes the
        // position.
        if (int32_t Blkcon::*position = POSITIONS[type - 1]) {
            c.*position = k;
        } else if (c.NARB < int32_t(MARBQ)) {
            // Six arbitrary constituents are numbered; a seventh is not recorded.
            ++c.NARB;
            c.IARB(c.NARB) = k;
        }
    }
}

/// The site line: elevation, latitude, longitude, meridian, atmospheric data year and units,
/// solar extinction; listed.
void read_site_line(int32_t zqk) {
    Blkcon& c = BLKCON;
    float unused = 0.0f;
    int32_t year = 0;
    static const io::Format f("8X, 5F8.4, 2I8, F8.0");
    io::read(zqk, f, io::Targets{&c.ELEVS, &c.XLAT, &c.XLONG, &c.STDMER, &unused, &year, &BLKTIM.METSW, &c.EXTSOL});
    static const io::Format g(
        "10X, 'ELEVATION OF SITE', T40, F10.1, /, 10X, 'LATITUDE OF SITE', T40, F10.1, /, 10X, "
        "'LONGITUDE OF SITE', T40, F10.1, /, 10X, 'STANDARD TIME AT SITE', T40, F10.1, /, 10X, "
        "'STARTING YEAR FOR ATMOS DATA', T46, I4, /, 10X, 'SWITCH FOR ATMOS DATA 0=ENG,1=MET', T46, I4, "
        "/, 10X, 'SOLAR EXTINCTION COEFFICIENT', T44, F6.3, ' (1/M)'");
    blank_line();
    io::write(lout(), g, io::Items{c.ELEVS, c.XLAT, c.XLONG, c.STDMER, year, BLKTIM.METSW, c.EXTSOL});
}

/// Every type-1 constituent needs its ARBCON1A line: stops with 7922 when the counts differ.
void check_arbitrary_count(int32_t narbcon) {
    // NARB stops at MARBQ, so type-1 constituents beyond that number do not enter the comparison.
    const int32_t narb = BLKCON.NARB;
    if (narb == narbcon) return;
    for (int out : {io::CONSOLE_OUT, lout()}) {
        io::write_line(out, "");
        io::write_free(out, io::Items{});
        io::write_free(out,
                       io::Items{std::string_view("Expecting  ="), narb, std::string_view("Arbitrary Constituents")});
        io::write_free(out, io::Items{std::string_view("Got        ="), narbcon});
        io::write_line(out, "");
    }
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in INCON")});
    io::stop_code(7922);
}

}  // namespace

void INCERR(int32_t lout_channel, std::string_view message, std::string_view id, std::string_view line) {
    // The id and the data are joined without a gap, which puts the card back together as one line.
    const std::string both = " " + std::string(id) + std::string(line);
    const std::string msg = " " + std::string(message);
    for (int out : {io::CONSOLE_OUT, int(lout_channel)}) {
        io::write_line(out, "");
        io::write_line(out, both);
        io::write_line(out, msg);
    }
    // Callers rely on control not coming back: they go on to use the value they have just refused.
    io::stop_text_error(" Subroutine INCON ");
}

int32_t CARDINT(std::string_view id, std::string_view line, int32_t pos, int32_t max) {
    // pos counts from 0. The limit to the length of the id keeps substr from throwing: a pos past
    // the end gives an empty text, which reads as 0 and is refused below. For an id "AB 12" and
    // pos 3 the text is "12" and the result 12.
    const std::string digits(id.substr(std::min<std::size_t>(std::size_t(pos), id.size())));
    static const io::Format f("I8");
    int32_t v = 0;
    io::read_text(digits, f, io::Targets{&v});
    // Together the two tests leave only results from 1 to max.
    if (v > max) INCERR(lout(), " value out of range in ZQK", id, line);
    if (v <= 0) INCERR(lout(), " JCT = 0 in ZQK", id, line);
    return v;
}

void INCON() {
    const int32_t nqal = BLK1.NQAL;
    // Nearly all the loops below run to nqal over tables of MQL entries, so the count is checked
    // before the first of them.
    verify_index({"INCON", "C1 CARD"}, "NUMBER OF CONSTITUENTS", nqal, 0, MQL);

    reset_definitions();
    // Must be cleared before the element section, where a BEDTHK line can set it.
    BLKBED.IBEDACT = 0;
    // The value used when the file has no DO line in its global section.
    BLKCON.O2C = 2.67f;

    const int32_t zqk = BLKTIM.IUZQK;
    read_title(zqk);
    // The two lines between the title and the TYPE line are passed over unread, as are the two
    // before the site line. They must be present, or the reads after them are off by a line.
    skip_line(zqk);
    skip_line(zqk);
    read_head_lines(zqk, nqal);
    // Has to follow the TYPE line and come before the sections: NARB is compared with the ARBCON1A
    // count, and the element lines look up their positions.
    set_labels_and_positions(nqal);
    skip_line(zqk);
    skip_line(zqk);
    read_site_line(zqk);
    BLKTIM.HOUR = BLKCON.HOURW;

    // A wrong number of ARBCON1A lines stops the run here, before the element lines use the
    // coupling counts.
    check_arbitrary_count(global_section());
    element_section();
}

}  // namespace model
