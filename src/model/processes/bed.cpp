/*
 * Sets up the cohesive bed a run starts with, either from bed cards or from layers a restart has
 * already loaded, and then runs BEDLAY in mode 1. Cards pass through the shared CARDID and CARDBUF
 * with one card of lookahead: a reader parses the card waiting there, and the card that ends a
 * loop stays for whoever reads next. Layer properties go to the BL tables, with the layer count in
 * column 0 of BLTAU. The deposit goes to column 15 of THKLAY, where BEDLAY looks for it.
 */
#include "model/processes/bed.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/bedlay.hpp"
#include "model/processes/sprop.hpp"

namespace model {

namespace {

constexpr InputSite CBD_CARD{"BED", "CBD CARD"};
constexpr InputSite CBL_CARD{"BED", "CBL CARD"};
constexpr InputSite CBE_CARD{"BED", "CBE CARD"};

// Overwrites the waiting card, so its fields must have been parsed before the call.
void next_card() {
    static const io::Format f("A8, A72");
    io::read(BLK1.LIN, f, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(BLKCHR.CARDBUF, 72)});
    name_card_read(BLKCHR.CARDID);
}

[[noreturn]] void card_error(std::string_view listing, std::string_view console, int code) {
    io::write_line(BLK1.LOUT, listing);
    io::write_free(io::CONSOLE_OUT, io::Items{console});
    io::stop_code(code);
}

struct Cbd {
    int32_t N = 0;
    int32_t NL = 0;
    float F = 0.0f;
};

Cbd read_cbd() {
    Cbd c;
    static const io::Format f("2I8, F8.0");
    io::read_text(BLKCHR.CARDBUF, f, io::Targets{&c.N, &c.NL, &c.F});
    // Zero layers is valid: no CBL cards follow and the node has only its deposit.
    verify_index(CBD_CARD, "NUMBER OF BED LAYERS", c.NL, 0, MIBLAY);
    return c;
}

/// Reads the current CBL card into column l (its layer number) of node n; returns l.
int32_t read_cbl(int32_t n) {
    Blksed& s = BLKSED;
    int32_t l = 0;
    float tau = 0.0f, ero = 0.0f, den = 0.0f, thk = 0.0f;
    static const io::Format f("I8, 7F8.5");
    io::read_text(BLKCHR.CARDBUF, f, io::Targets{&l, &tau, &ero, &den, &thk});
    verify_index(CBL_CARD, "LAYER NUMBER", l, 1, MIBLAY);
    // A layer of negative thickness would hold a negative mass of sediment.
    if (!(thk >= 0.0f)) range_stop(CBL_CARD, "THICKNESS", thk);
    // Surface erosion turns a layer's thickness into mass by its dry density, and measures the
    // shear against the layer's critical shear.
    if (thk != 0.0f && !(dry_density(den) > 0.0f)) range_stop(CBL_CARD, "BULK DENSITY", den);
    // The negated comparison also rejects NaN. A layer of zero thickness may leave density and
    // shear at zero.
    if (thk != 0.0f && !(tau > 0.0f)) range_stop(CBL_CARD, "CRITICAL SHEAR", tau);
    s.BLTAU(n, l) = tau;
    s.BLERO(n, l) = ero;
    s.BLDEN(n, l) = den;
    s.BLTHK(n, l) = thk;
    return l;
}

void heading() {
    static const io::Format f(
        "32X, 'INITIAL   BED   PROFILE', //, 8X, 'NODE', 4X, 'LAYER', 5X, 'THICKNESS', 4X, "
        "'BULK DENSITY  CRITICAL SHEAR  ER. RATE CONST.', /, 8X, 'NO.', 7X, 'NO.', 8X, 'METERS', 7X, "
        "'KG./CU.M', 8X, 'N/SQ.M', 6X, 'KG/SQ.M./SEC.'");
    io::write(BLK1.LOUT, f);
}

/// The listing line of the count-th layer card of a node: the node number and layer number
/// shown, then the values of column l of node n.
void layer_line(int32_t count, int32_t shown_node, int32_t shown_layer, int32_t n, int32_t l) {
    const Blksed& s = BLKSED;
    static const io::Format with_node("2I10, F15.3, F15.1, F15.3, 1P, E15.2");
    static const io::Format without("10X, I10, F15.3, F15.1, F15.3, 1P, E15.2");
    io::Items items;
    // Only the first two lines of a node carry its number: node 4 with three layers shows 4, 4 and
    // a blank.
    if (count <= 2) items << shown_node;
    items << shown_layer << s.BLTHK(n, l) << s.BLDEN(n, l) << s.BLTAU(n, l) << s.BLERO(n, l);
    io::write(BLK1.LOUT, count <= 2 ? with_node : without, items);
}

void one_bed() {
    Blksed& s = BLKSED;
    next_card();
    if (!card_is("CBD"))
        card_error(" ERROR -- EXPECTED LINE TYPE CBD", "STOP in BED - Error reading type CBD line", 7302);
    const Cbd c = read_cbd();
    // Column 0 holds the layer count as a float; BEDLAY's layer table converts it back to an
    // integer.
    s.BLTAU(1, 0) = float(c.NL);
    if (c.NL > 0) heading();
    for (int32_t i = 1; i <= c.NL; ++i) {
        next_card();
        if (!card_is("CBL"))
            card_error(" ERROR -- EXPECTING LINE TYPE CBL", "STOP in BED - Error reading type CBL line", 7303);
        const int32_t l = read_cbl(1);
        layer_line(i, c.N, l, 1, l);  // the one-bed form shows the card's node and layer
    }
    // A negative deposit leaves column 15 as it was. The value is a mass per area: 30 kg/m2 over
    // an empty top layer of nominal 0.05 m and dry density 200 fills it with 10 and passes 20
    // down.
    if (c.F >= 0.0f) s.THKLAY(1, 15) = c.F;
    for (int32_t n = 2; n <= BLK1.NPSURF; ++n) {
        s.BLTAU(n, 0) = float(c.NL);
        // Copies columns 1 to NL of node 1, whatever layer numbers the CBL cards carried.
        for (int32_t l = 1; l <= c.NL; ++l) {
            s.BLTAU(n, l) = s.BLTAU(1, l);
            s.BLERO(n, l) = s.BLERO(1, l);
            s.BLDEN(n, l) = s.BLDEN(1, l);
            s.BLTHK(n, l) = s.BLTHK(1, l);
        }
        if (c.F >= 0.0f) s.THKLAY(n, 15) = c.F;
    }
    next_card();
    int32_t one = 1;
    // Runs after the loop because BEDLAY places the deposits of all surface nodes in one call.
    BEDLAY(one);
}

void node_by_node() {
    Blksed& s = BLKSED;
    auto fail = [](std::string_view listing, std::string_view console) { card_error(listing, console, 7304); };
    next_card();
    if (!card_is("CBD")) fail(" ERROR -- EXPECTING LINE TYPE CBD", "STOP in BED - Error reading type CBD line");
    heading();
    do {
        const Cbd c = read_cbd();
        // Must precede the stores below, which use the node number as a table index.
        verify_index(CBD_CARD, "NODE NUMBER", c.N, 1, BLK1.NPSURF);
        s.BLTAU(c.N, 0) = float(c.NL);
        for (int32_t L = 1; L <= c.NL; ++L) {
            next_card();
            if (!card_is("CBL")) fail(" ERROR -- EXPECTING LINE TYPE CBL", "STOP in BED - Error reading type CBL line");
            read_cbl(c.N);
            layer_line(L, c.N, L, c.N, L);
        }
        if (c.F >= 0.0f) s.THKLAY(c.N, 15) = c.F;
        // Decides the loop: another CBD card starts the next node, anything else stays waiting for
        // the caller.
        next_card();
    } while (card_is("CBD"));
    int32_t one = 1;
    BEDLAY(one);
}

void elevations() {
    static const io::Format f("I8, F8.0");
    while (card_is("CBE")) {
        int32_t N = 0;
        float E = 0.0f;
        io::read_text(BLKCHR.CARDBUF, f, io::Targets{&N, &E});
        verify_index(CBE_CARD, "NODE NUMBER", N, 1, BLK1.NPSURF);
        next_card();
        BLKSND.BEDEL(N) = E;
    }
}

}  // namespace

void BED() {
    Blksed& s = BLKSED;
    // The bed's layers come from the sediment lines of the constituent file (none without them).
    verify_index({"BED", "CSS1 LINE"}, "NUMBER OF LAYERS", s.NLAYT, 1, MLAYER);
    // With IIC 50 the restart layers are used; with 200 the CB card is read here; with -200 it
    // must already be waiting in CARDID.
    if (std::abs(BLK1.IIC) < 100) {
        // The restart file's deposited layers must fit the layers of this run.
        for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
            verify_index({"BED", "RESTART FILE"}, "BED LAYER COUNT", s.NLAYN(n), 0, s.NLAYT);
            s.THKLAY(n, 15) = 0.0f;
        }
        int32_t one = 1;
        // In a restart BEDLAY adds the layer thicknesses onto BLMAS, so a second call would count
        // them twice.
        BEDLAY(one);
        return;
    }
    if (BLK1.IIC > 0) next_card();
    if (!card_is("CB")) card_error(" ERROR -- EXPECTED LINE TYPE CB", "STOP in BED - Error reading type CB line", 7301);
    int32_t option = 0, elevation = 0;
    static const io::Format f("2I8");
    io::read_text(BLKCHR.CARDBUF, f, io::Targets{&option, &elevation});
    if (option == 1) one_bed();
    else if (option == 2) node_by_node();
    if (elevation == 1) {
        // Both bed options have already read one card ahead. Without them the CB card is still
        // waiting, and elevations would find no CBE card.
        if (option != 1 && option != 2) next_card();
        elevations();
    }
}

}  // namespace model
