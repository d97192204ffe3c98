#include "model/input/getmet.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkmet.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/getcard.hpp"

namespace model {

namespace {

constexpr float END_DAY = 1.0E20f;

// Records of a met set in METTAB: latest and earlier.
constexpr long LATEST = 1;
constexpr long EARLIER = 2;

void console(std::string_view text) { io::write_free(io::CONSOLE_OUT, io::Items{text}); }

// Whether the current time (IYR, DAYOFY, hour) is later than the date (year, day, hour of a
// record): the year first, then the day, then the hour.
bool later(int32_t IYR, float hour, int32_t year, float day, float rec_hour) {
    const float dayofy = BLKTIM.DAYOFY;
    if (IYR != year) return IYR > year;
    if (dayofy != day) return dayofy > day;
    return hour > rec_hour;
}

// ---- Met file: read whole into memory at the first call of a model call ----

void read_met_line() {
    static const io::Format f("A8, A72");
    io::read(BLKMET.IUMET, f, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(BLKCHR.CARDBUF, 72)});
    name_card_read(BLKCHR.CARDID);
}

// Fields of the met line just read (its id or data): a field that is no number names the file.
void read_met_fields(std::string_view text, const io::Format& f, const io::Targets& t) {
    io::read_text(text, f, t, BLKMET.IUMET, io::channel_name(BLKMET.IUMET));
}

bool id_is(std::string_view key) { return std::string_view(BLKCHR.CARDID).substr(0, key.size()) == key; }

[[noreturn]] void block_stop(std::string_view what, bool show_line, int code) {
    console("ERROR --- NO " + std::string(what) + " DATA FOUND");
    if (show_line) console(BLKCHR.CARDBUF);
    console("STOP in GETMET - NO " + std::string(what) + " DATA FOUND");
    io::stop_code(code);
}

// ET line: the element types of block j, nine fields from column 9 (the tenth slot stays 0).
void read_types(MetSet& s) {
    static const io::Format f("10I8");
    io::Targets t;
    for (long i = 1; i <= 10; ++i) {
        s.TYPES(i) = 0;
        t << s.TYPES(i);
    }
    read_met_fields(BLKCHR.CARDBUF, f, t);
    for (long i = 1; i <= 10; ++i)
        if (s.TYPES(i) > int32_t(MMAT)) range_stop({"GETMET", "ET LINE"}, "ELEMENT TYPE", s.TYPES(i));
}

// MET line: day from columns 5-8, then the hour and the eight values.
MetRecord read_record() {
    static const io::Format day_format("4X, F4.0");
    static const io::Format values_format("9F8.4");
    MetRecord r{};
    read_met_fields(BLKCHR.CARDID, day_format, io::Targets{&r[0]});
    io::Targets t;
    for (std::size_t i = 1; i < r.size(); ++i) t << r[i];
    read_met_fields(BLKCHR.CARDBUF, values_format, t);
    return r;
}

// Reads block j from its ET line to its TI or ENDDATA line; true when ENDDATA ended it.
bool read_block(int32_t j) {
    Blkmet& met = BLKMET;
    MetSet& s = met.METSET(j);
    met.METWK(j) = BLKTIM.IYR;
    s.RECORDS.clear();
    s.NEXT = 0;
    s.DAY = s.HOUR = s.TE = 0.0f;
    read_met_line();
    if (!id_is("ET")) block_stop("ET", true, 7903);
    read_types(s);
    read_met_line();
    if (!id_is("EV")) block_stop("EV", false, 7901);
    static const io::Format ev("2F8.6");
    read_met_fields(BLKCHR.CARDBUF, ev, io::Targets{&s.AE, &s.BE});
    MetRecord last{};
    for (;;) {
        read_met_line();
        if (id_is("TI") || id_is("ENDDATA")) break;
        if (!id_is("MET")) block_stop("MET", false, 7902);
        last = read_record();
        s.RECORDS.push_back(last);
    }
    last[0] = END_DAY;
    s.RECORDS.push_back(last);
    return id_is("ENDDATA");
}

void read_met_file() {
    Blkmet& met = BLKMET;
    read_met_line();
    for (int32_t j = 1;; ++j) {
        const bool last = read_block(j);
        met.NMETF = j;
        if (last) break;
        if (met.NMETF > int32_t(MMETF) - 1) {
            const io::Items msg{std::string_view("No of met files exceeded increase maxmetf in"),
                                std::string_view("parameter list")};
            io::write_free(io::CONSOLE_OUT, msg);
            io::write_free(ECHO_CHANNEL, msg);
            console("STOP in GETMET ");
            io::stop_code(7900);
        }
    }
}

// Element types in use: those of every element but the special ones (900 to 1000).
void flag_types_in_use() {
    Blkmet& met = BLKMET;
    met.METFLG.fill(0);
    const int32_t ne = BLK1.NE;
    for (int32_t e = 1; e <= ne; ++e) {
        const int32_t imat = BLKNOD.IMAT(e);
        if (imat <= 0 || (imat >= 900 && imat <= 1000)) continue;
        const int32_t m = imat % 100;
        if (m > 0) met.METFLG(m) = 1;
    }
}

void start_of_call(int32_t IYR) {
    Blkmet& met = BLKMET;
    met.METTAB.fill(0.0f);
    for (long j = 1; j <= long(MMETF); ++j) {
        MetSet& s = met.METSET(j);
        s.DAY = s.HOUR = s.TE = 0.0f;
        s.RECORDS.clear();
        s.NEXT = 0;
        met.METWK(j) = IYR;
    }
    met.SERIES = MetSeries{};
    met.SERIES.YNEXT = IYR;
    met.NMETF = 0;
    met.IMETFS = 1;
    if (BLKTIM.METMODE == 2) {
        read_met_file();
        flag_types_in_use();
    }
}

// Value v of record set r (a met set or an element type) at the fraction f between its earlier
// and its latest record.
float interpolate(long r, long v, float f) {
    const Blkmet& met = BLKMET;
    const float e = met.METTAB(v, EARLIER, r);
    return e + (met.METTAB(v, LATEST, r) - e) * f;
}

// The met values of element type m from record set r at the fraction f: ABSORP, CLOUD, DRYBULB,
// WETBLB, ATMPR and WIND are values 1..6, SOLARRAD and VAPRPRES values `measured` and the next.
void set_values(int32_t m, long r, long measured, float f) {
    const Blkmet& met = BLKMET;
    Blktim& T = BLKTIM;
    T.ABSORP(m) = interpolate(r, 1, f);
    T.CLOUD(m) = interpolate(r, 2, f);
    T.DRYBULB(m) = interpolate(r, 3, f);
    T.WETBLB(m) = interpolate(r, 4, f);
    T.ATMPR(m) = interpolate(r, 5, f);
    T.WIND(m) = interpolate(r, 6, f);
    T.SOLARRAD(m) = interpolate_measured(met.METTAB(measured, EARLIER, r), met.METTAB(measured, LATEST, r), f);
    T.VAPRPRES(m) = interpolate_measured(met.METTAB(measured + 1, EARLIER, r), met.METTAB(measured + 1, LATEST, r), f);
}

void listing_block(int32_t m) {
    static const io::Format f(
        "(10X,'INTERPOLATED ATMOSPHERIC DATA'//'MAT NO  ABSORP   CLOUD DRYBULB  WETBLB    ATMPR   WIND',"
        "'       AE       BE  SOLARRAD  VAPRPRES'/I6,4F8.2,F9.2,F7.2,2F9.6,2F10.2)");
    const Blktim& T = BLKTIM;
    io::write(BLK1.LOUT, f,
              io::Items{m, T.ABSORP(m), T.CLOUD(m), T.DRYBULB(m), T.WETBLB(m), T.ATMPR(m), T.WIND(m), T.AE(m), T.BE(m),
                        T.SOLARRAD(m), T.VAPRPRES(m)});
}

// Consumes the records of met set j that the current time has passed; the end record is never
// passed, so the last values hold.
void advance_set(int32_t j, float hour, int32_t IYR) {
    Blkmet& met = BLKMET;
    MetSet& s = met.METSET(j);
    while (later(IYR, hour, met.METWK(j), s.DAY, s.HOUR) && s.NEXT < s.RECORDS.size()) {
        s.TE = s.DAY * 24.0f + s.HOUR;
        for (long v = 1; v <= 8; ++v) met.METTAB(v, EARLIER, j) = met.METTAB(v, LATEST, j);
        const MetRecord& r = s.RECORDS[s.NEXT];
        if (r[0] < s.DAY) met.METWK(j) = met.METWK(j) + 1;
        s.DAY = r[0];
        s.HOUR = r[1];
        for (long v = 1; v <= 8; ++v) met.METTAB(v, LATEST, j) = r[std::size_t(v + 1)];
        // Before the first record its values hold.
        if (s.NEXT == 0)
            for (long v = 1; v <= 8; ++v) met.METTAB(v, EARLIER, j) = met.METTAB(v, LATEST, j);
        ++s.NEXT;
    }
}

void from_met_file(float hour, int32_t IYR) {
    Blkmet& met = BLKMET;
    Blktim& T = BLKTIM;
    const float t = T.DAYOFY * 24.0f + hour;
    for (int32_t j = 1; j <= met.NMETF; ++j) {
        advance_set(j, hour, IYR);
        const MetSet& s = met.METSET(j);
        const float f = met_fraction(IYR, t, s.TE, s.DAY * 24.0f + s.HOUR, met.METWK(j));
        for (long i = 1; i <= 10; ++i) {
            const int32_t m = s.TYPES(i);
            if (m <= 0) continue;
            set_values(m, j, 7, f);
            T.AE(m) = s.AE;
            T.BE(m) = s.BE;
            listing_block(m);
        }
    }
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view(" ")});
    io::write_free(BLK1.LOUT, io::Items{std::string_view(" ")});
    bool missing = false;
    for (int32_t i = 1; i <= int32_t(MMAT); ++i) {
        if (met.METFLG(i) == 0 || !(T.SOLARRAD(i) < 0.0f || T.ATMPR(i) < 0.1f)) continue;
        const io::Items msg{std::string_view(" Met Data not specified for Element Type = "), i};
        io::write_free(io::CONSOLE_OUT, msg);
        io::write_free(BLK1.LOUT, msg);
        missing = true;
    }
    if (missing) io::stop_code(900);
}

// ---- Time series in the constituent file ----

void echo_position(float hour, int32_t IYR) {
    const MetSeries& s = BLKMET.SERIES;
    io::write_free(ECHO_CHANNEL, io::Items{std::string_view("IN GETMET")});
    io::write_free(ECHO_CHANNEL, io::Items{IYR, s.YNEXT, BLKTIM.DAYOFY, s.DNEXT, hour, s.HNEXT});
}

// Reads the NMAT type and value lines of one record dated (day, hour).
void read_series_values() {
    Blkmet& met = BLKMET;
    const int32_t zqk = BLKTIM.IUZQK;
    static const io::Format type_format("8X, I8");
    static const io::Format values_format("8X, 10F8.4");
    for (int32_t i = 1; i <= BLK1.NMAT; ++i) {
        int32_t m = 0;
        io::read(zqk, type_format, io::Targets{&m});
        verify_index({"GETMET", "MET TIME SERIES"}, "ELEMENT TYPE", m, 1, MMAT);
        io::Targets t;
        for (long v = 1; v <= 10; ++v) {
            met.METTAB(v, EARLIER, m) = met.METTAB(v, LATEST, m);
            t << met.METTAB(v, LATEST, m);
        }
        if (io::try_read(zqk, values_format, t) != io::ReadStatus::Ok) {
            console("STOP in GETMET - error reading input met file");
            io::stop_code(7905);
        }
        // Before the first record its values hold.
        if (met.SERIES.NREAD == 0)
            for (long v = 1; v <= 10; ++v) met.METTAB(v, EARLIER, m) = met.METTAB(v, LATEST, m);
    }
}

void read_series_record() {
    Blkmet& met = BLKMET;
    MetSeries& s = met.SERIES;
    const int32_t nmat = met_types();
    s.TE = s.DNEXT * 24.0f + s.HNEXT;
    static const io::Format date_format("A8, 10F8.4");
    std::string id(8, ' ');
    float v[10] = {};
    io::Targets t{io::text(id, 8)};
    for (float& x : v) t << x;
    io::read(BLKTIM.IUZQK, date_format, t);
    if (id.substr(0, 7) == "ENDDATA") {
        s.DNEXT = END_DAY;
        s.HNEXT = 0.0f;
        for (int32_t m = 1; m <= nmat; ++m)
            for (long k = 1; k <= 10; ++k) met.METTAB(k, EARLIER, m) = met.METTAB(k, LATEST, m);
        s.ENDED = true;
        return;
    }
    const float day = v[0];
    const float hour = v[1];
    io::write_free(ECHO_CHANNEL, io::Items{std::string_view("date in getmet"), day, hour});
    read_series_values();
    ++s.NREAD;
    if (day < s.DNEXT) s.YNEXT = s.YNEXT + 1;
    static const io::Format read_at("(/5X,'MET FILE READ AT TIME =',2F10.2,I7)");
    io::write(BLK1.LOUT, read_at, io::Items{day, hour, s.YNEXT});
    io::write(ECHO_CHANNEL, read_at, io::Items{day, hour});
    s.DNEXT = day;
    s.HNEXT = hour;
}

void from_series(float hour, int32_t IYR) {
    Blkmet& met = BLKMET;
    Blktim& T = BLKTIM;
    MetSeries& s = met.SERIES;
    echo_position(hour, IYR);
    // After "ENDDATA" nothing more is read: the last values hold.
    while (!s.ENDED && later(IYR, hour, s.YNEXT, s.DNEXT, s.HNEXT)) {
        read_series_record();
        echo_position(hour, IYR);
    }
    const float f = met_fraction(IYR, T.DAYOFY * 24.0f + hour, s.TE, s.DNEXT * 24.0f + s.HNEXT, s.YNEXT);
    const int32_t nmat = met_types();
    for (int32_t m = 1; m <= nmat; ++m) {
        set_values(m, m, 9, f);
        T.AE(m) = interpolate(m, 7, f);
        T.BE(m) = interpolate(m, 8, f);
        listing_block(m);
    }
    static const io::Format blank("(/)");
    io::write(BLK1.LOUT, blank);
}

}  // namespace

int32_t met_types() { return std::min(BLK1.NMAT, int32_t(MMAT)); }

float met_fraction(int32_t IYR, float t, float te, float tl, int32_t year_latest) {
    if (tl < te) {
        // The latest record lies in the year after the earlier one.
        const float L = (year_latest - 1) % 4 == 0 ? 366.0f * 24.0f : 365.0f * 24.0f;
        tl = tl + L;
        if (IYR == year_latest) t = t + L;
    }
    if (tl == te) return 1.0f;
    const float f = (t - te) / (tl - te);
    return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
}

float interpolate_measured(float earlier, float latest, float f) {
    if (f <= 0.0f) return earlier;
    if (f >= 1.0f) return latest;
    if (earlier == -1.0f || latest == -1.0f) return -1.0f;
    return earlier + (latest - earlier) * f;
}

void GETMET(float HOUR, int32_t IYR) {
    if (BLKMET.IMETFS == 0) start_of_call(IYR);
    if (BLKTIM.METMODE == 2) from_met_file(HOUR, IYR);
    else from_series(HOUR, IYR);
    for (int32_t m = 1; m <= met_types(); ++m) BLKMET.IHBPRT(m) = 0;
}

}  // namespace model
