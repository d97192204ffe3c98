#include "model/control/getvel.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/fill_changed.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/reset.hpp"
#include "model/common/velocity_input.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"

namespace model {

namespace {

using velfile::Layout;
using velfile::Record;

Record& next_record() { return VELOCITY_INPUT.buffers[std::size_t(VELOCITY_INPUT.next_buffer)]; }
Record& prev_record() { return VELOCITY_INPUT.buffers[std::size_t(1 - VELOCITY_INPUT.next_buffer)]; }

Layout file_layout() { return BLK1.MBAND >= 100 ? Layout::Short : Layout::Long; }
int32_t& year_flag() {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    return file_layout() == Layout::Short ? run.year_flag_short : run.year_flag_long;
}

/// Per-step bookkeeping of the solution-saving scheme.
void step_entry() {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    Blk1& b = BLK1;
    Blksav& s = BLKSAV;
    const int32_t npass = BLKCON.NPASS;
    ++BLKTIM.IVREC;
    bool any_saved = false;
    for (int32_t p = 1; p <= npass; ++p) any_saved = any_saved || s.ISAVA(p) > 0;
    if (!any_saved && run.progress == 0) {
        if (io::is_open(SNAPSHOT_CHANNEL)) io::rewind(SNAPSHOT_CHANNEL);
        VELOCITY_INPUT.snapshots = 0;
        run.progress = 1;
    }
    for (int32_t p = 1; p <= npass; ++p) {
        if (s.ISAV(p) <= 0) continue;
        verify_index({"GETVEL", "C4 CARD"}, "TIME STEP", b.ICYC, 0, MSAVST);
        s.DTSAV(b.ICYC) = b.DELT / 3600.0f;
        s.ISVSTP(b.ICYC) = s.ISAV(p);
        break;
    }
}

/// The vertical velocity distribution: F0 for the surface and F0 * factor(j) for node j of a
/// column, so that the mean over the depth is the depth-averaged velocity.
struct Profile {
    float F0;
    Profile() : F0(6.0f / (1.0f + BLK1.VMIN + 4.0f * (std::pow(0.5f, BLK1.VPOWER) * (1.0f - BLK1.VMIN) + BLK1.VMIN))) {}
    static bool wanted() { return BLK1.VMIN != 1.0f || BLK1.VPOWER != 1.0f; }
    /// f = z^VPOWER (1 - VMIN) + VMIN at the relative height z of node j above the bed.
    static float factor(int32_t j) {
        const Blk1& b = BLK1;
        const float z = float((BLKXYZ.ZNODE(j) - double(BLKNOD.AO(j))) / double(b.ELEV - BLKNOD.AO(j)));
        return std::pow(z, b.VPOWER) * (1.0f - b.VMIN) + b.VMIN;
    }
};

/// Visits every surface node s with a column below it: visit(s, j) for each column node j.
template <class Visit>
void for_column_nodes(Visit visit) {
    const Blknod& d = BLKNOD;
    for (int32_t s = 1; s <= BLK1.NPSURF; ++s) {
        if (d.NBELOW(s) == 0) continue;
        for (int32_t j = d.NBELOW(s) + 1; j <= d.NBELOW(s) + d.NDEP(s) - 1; ++j) visit(s, j);
    }
}

/// The "IV" cards, read once before the first step.
void iv_cards() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    Blkchr& ch = BLKCHR;
    static const io::Format f("I8, 7F8.2");
    static const io::Format direct("A8, A72");
    int32_t cards = 0;
    while (card_is("IV")) {
        int32_t J = 0;
        float u = 0.0f, v = 0.0f, w = 0.0f, depth = 0.0f, X1 = 0.0f, X2 = 0.0f, X3 = 0.0f;
        io::read_text(ch.CARDBUF, f, io::Targets{&J, &u, &v, &w, &depth, &X1, &X2, &X3});
        u = u * b.USCL;
        v = v * b.VSCL;
        w = w * b.WSCL;
        depth = depth * b.ZSCL;
        io::read(b.ICTL, direct, io::Targets{io::text(ch.CARDID, 8), io::text(ch.CARDBUF, 72)});
        name_card_read(ch.CARDID);
        // The card's values other than the horizontal velocity, at node n.
        const auto others = [&](int32_t n) {
            d.VEL(3, n) = w;
            d.VEL(4, n) = X1;
            d.VEL(5, n) = X2;
            d.VEL(6, n) = X3;
            d.DEP(n) = depth;
            d.DEPFAC(n) = 0.0f;
        };
        if (J == 0) {
            // One card for every node, with the vertical profile when one is given.
            if (!Profile::wanted()) {
                // Every node's six values and its depth the same: a node's words that hold them
                // already (those of an earlier call, mostly) are only read.
                const float column[6] = {u, v, w, X1, X2, X3};
                for (int32_t n = 1; n <= b.NP; ++n) copy_changed<6>(d.VEL.column(n), column);
                if (b.NP > 0) {
                    fill_changed(&d.DEP(1), std::size_t(b.NP), depth);
                    fill_changed(&d.DEPFAC(1), std::size_t(b.NP), 0.0f);
                }
                return;
            }
            const Profile p;
            for (int32_t s = 1; s <= b.NPSURF; ++s) {
                d.VEL(1, s) = p.F0 * u;
                d.VEL(2, s) = p.F0 * v;
            }
            for_column_nodes([&](int32_t, int32_t j) {
                const float fz = Profile::factor(j);
                d.VEL(1, j) = p.F0 * fz * u;
                d.VEL(2, j) = p.F0 * fz * v;
            });
            for (int32_t n = 1; n <= b.NP; ++n) others(n);
            return;
        }
        verify_index({"GETVEL", "IV CARD"}, "NODE NUMBER", J, 1, b.NP);
        d.VEL(1, J) = u;
        d.VEL(2, J) = v;
        others(J);
        ++cards;
    }
    if (cards != b.NPSURF) {
        io::write_free(b.LOUT, io::Items{std::string_view("ERROR LINE IV NOT FOUND")});
        io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("ERROR LINE IV NOT FOUND")});
        io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in GETVEL")});
        io::stop_plain_error();
    }
}

/// Rewinds the velocity file for its next cycle; the times of the next cycle follow the last
/// record of this one by one time step. A file that gave no usable record since its last
/// rewind, or whose cycle would not advance the times, stops the run instead of being read
/// again without end.
void start_next_cycle() {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    Blk1& b = BLK1;
    if (run.read_since_rewind == 0) input_error("GETVEL", "VELOCITY FILE HOLDS NO COMPLETE RECORD IN ITS LAYOUT");
    if (run.usable_since_rewind == 0) input_error("GETVEL", "EVERY VELOCITY RECORD LIES AFTER THE END TIME ON FILE");
    io::rewind(b.IVEL);
    for (int ch : {ECHO_CHANNEL, io::CONSOLE_OUT}) io::write_line(ch, " VELOCITY FILE REWOUND");
    const float previous = run.TC;
    run.CY = run.CY + run.t_raw + b.DELT / 3600.0f - run.t_first;
    run.TC = run.CY - b.TCORR;
    if (!(run.TC > previous)) input_error("GETVEL", "A CYCLE OF THE VELOCITY FILE DOES NOT ADVANCE ITS TIMES");
    run.read_since_rewind = 0;
    run.usable_since_rewind = 0;
}

/// Scales a record just read and gives it the vertical profile.
void scale(Record& rec) {
    const Blk1& b = BLK1;
    const bool long_layout = file_layout() == Layout::Long;
    for (int32_t n = 1; n <= rec.NP; ++n) {
        rec.vel(1, n) = rec.vel(1, n) * b.USCL;
        rec.vel(2, n) = rec.vel(2, n) * b.VSCL;
        rec.depth(n) = rec.depth(n) * b.ZSCL;
        if (long_layout) {
            rec.vel(3, n) = rec.vel(3, n) * b.WSCL;
        } else {
            rec.level(n) = rec.level(n) * b.ZSCL;
        }
    }
    if (!Profile::wanted()) return;
    const Profile p;
    const bool mode1 = VELOCITY_INPUT.mode == 1;
    // Column nodes take their surface node's velocity before the surface value is scaled.
    for_column_nodes([&](int32_t s, int32_t j) {
        const float fz = p.F0 * Profile::factor(j);
        rec.vel(1, j) = fz * rec.vel(1, s);
        rec.vel(2, j) = fz * rec.vel(2, s);
        for (int k = 3; k <= 6; ++k) rec.vel(k, j) = 0.0f;
        if (mode1) {
            rec.depth(j) = rec.depth(s);
            rec.rate(j) = rec.rate(s);
        }
    });
    for (int32_t s = 1; s <= b.NPSURF; ++s) {
        rec.vel(1, s) = p.F0 * rec.vel(1, s);
        rec.vel(2, s) = p.F0 * rec.vel(2, s);
    }
}

float year_shift(int32_t year);

/// A record's time must be a number and must not go back from the record before it in the
/// same pass of the file (read as if in order, the interpolation would be meaningless).
void check_record_time(const velfile::Record& rec) {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    const int32_t number = run.read_since_rewind;
    if (!std::isfinite(rec.T))
        input_error("GETVEL", "VELOCITY FILE RECORD " + std::to_string(number) + " OF ITS PASS: TIME IS NOT A NUMBER");
    const double t = double(rec.T) + double(year_shift(rec.year));
    if (number > 1 && t < run.time_before) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "VELOCITY FILE RECORD %d OF ITS PASS: TIME %.7G GOES BACK FROM THE RECORD BEFORE (%.7G)",
                      int(number), double(rec.T), run.time_before);
        input_error("GETVEL", text);
    }
    run.time_before = t;
}

/// Reads the next record of the velocity file into rec, starting the file's next cycle at its
/// end (and, in mode 0, at a record after END TIME ON FILE).
void read_next(Record& rec) {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    Blk1& b = BLK1;
    const bool mode0 = VELOCITY_INPUT.mode == 0;
    for (;;) {
        int32_t& flag = year_flag();
        const bool first = run.records == 0 && b.ICYC == 1;
        const velfile::Request rq{file_layout(), flag == 1, b.NP, flag == 1 && first};
        const velfile::Read r = velfile::read_record(b.IVEL, rq, rec);
        if (r == velfile::Read::InputError && flag == 1 && first) {
            // The first record of the run does not hold a year: read the file without one.
            io::rewind(b.IVEL);
            flag = 2;
            continue;
        }
        if (r == velfile::Read::InputError) io::stop_text_error("  error reading input velocity file ");
        if (r == velfile::Read::Short) {
            // The end of the file is taken as the end of the pass, but not silently.
            const std::string line = " VELOCITY FILE ENDS WITH A RECORD SHORTER THAN ITS LAYOUT, AFTER RECORD " +
                                     std::to_string(run.read_since_rewind) + " OF ITS PASS";
            for (int ch : {b.LOUT, int(io::CONSOLE_OUT)})
                if (ch == io::CONSOLE_OUT || (ch > 0 && io::is_open(ch))) io::write_line(ch, line);
        }
        if (r == velfile::Read::NodeCount) {
            io::write_free(io::CONSOLE_OUT, io::Items{std::string_view(" np , nv = "), b.NP, rec.NP});
            io::stop_text_error(" No. of nodes in torveq not equal to kestra ");
        }
        if (r == velfile::Read::Ok) {
            ++run.records;
            ++run.read_since_rewind;
            check_record_time(rec);
            run.t_raw = rec.T;
            if (!(mode0 && rec.T > b.TEND)) {
                ++run.usable_since_rewind;
                break;
            }
        }
        start_next_cycle();
    }
    if (file_layout() == Layout::Long) BLKTIM.NDF = rec.NDF;
    io::write_free(mode0 ? ECHO_CHANNEL : io::CONSOLE_OUT,
                   io::Items{std::string_view(" kestra   file time = "), rec.T});
    scale(rec);
}

/// Hours from the start of the year IYR to the start of a record's later year (0 for a record
/// of the same or an earlier year, or without a year).
float year_shift(int32_t year) {
    const int64_t from = BLKTIM.IYR;
    if (year <= from) return 0.0f;
    // Years divisible by 4 in [from, year - 1] have 8784 hours.
    const auto multiples = [](int64_t n) { return n >= 0 ? n / 4 : -((-n + 3) / 4); };  // floor(n / 4)
    const int64_t leap = multiples(year - 1) - multiples(from - 1);
    return float(8760 * (int64_t(year) - from) + 24 * leap);
}

/// Mode 0: reads on until the record times enclose the model time t.
void match_model_time(float t) {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    const Blk1& b = BLK1;
    for (;;) {
        io::write_free(ECHO_CHANNEL, io::Items{std::string_view("tet+(dayofy-1.)*24. ,ttt,hrinc"), t, run.t_next,
                                               run.hr_next, next_record().year, BLKTIM.IYR});
        // The first step always reads a record, whatever the model time.
        if (run.buffered > 0 && !(run.t_next + run.hr_next < t)) return;
        VELOCITY_INPUT.next_buffer = 1 - VELOCITY_INPUT.next_buffer;
        ++run.buffered;
        run.t_prev = run.t_next;
        run.hr_prev = run.hr_next;
        Record& rec = next_record();
        read_next(rec);
        if (!run.first_set) {
            run.t_first = rec.T;
            run.first_set = true;
        }
        run.t_next = rec.T + run.TC;
        run.hr_next = year_shift(rec.year);
        static const io::Format f("/, 5X, 'VEL FILE READ AT TIME =', F10.2, '  CORRECTED TIME = ', F10.2");
        io::write(ECHO_CHANNEL, f, io::Items{rec.T, run.t_next});
        io::write_free(ECHO_CHANNEL, io::Items{std::string_view("Time from file ="), run.t_next,
                                               std::string_view("current time ="), b.TET});
    }
}

/// Mode 0: the interpolation between the two records that enclose the model time t.
void interpolate(float t) {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    const float altm = b.ALTM, alpha = BLKTIM.ALPHA;
    const Record& p = prev_record();
    const Record& nx = next_record();
    const float t0 = run.t_prev + run.hr_prev, t1 = run.t_next + run.hr_next;
    // Only one record read (the model time at or before the file's first), or two records of
    // one time: the later record.
    const bool later_only = run.buffered < 2 || t1 == t0;
    const float phi = later_only ? 1.0f : (t - t0) / (t1 - t0);
    io::write_free(b.LOUT, io::Items{std::string_view("time,t0,ttt"), b.TET, run.t_prev, run.t_next});
    io::write_free(b.LOUT, io::Items{std::string_view("fcti"), phi});
    const Record& from = later_only ? nx : p;
    const int32_t np = b.NP;
    if (run.progress < 2) {
        // The depth one step earlier, for the first rate of change of the depth. A steady step
        // has no earlier depth: the record's own.
        for (int32_t n = 1; n <= np; ++n) {
            if (std::fabs(phi) > 0.999f) {
                d.DEP(n) = altm != 0.0f ? nx.depth(n) - nx.rate(n) / altm : nx.depth(n);
            } else {
                d.DEP(n) = from.depth(n);
            }
            d.DEPFC2(n) = p.rate(n);
        }
        run.progress = 2;
    }
    const auto lerp = [phi](float a, float c) { return a + (c - a) * phi; };
    for (int32_t n = 1; n <= np; ++n) {
        for (int k = 1; k <= 6; ++k) d.VEL(k, n) = lerp(from.vel(k, n), nx.vel(k, n));
        const float old_dep = d.DEP(n), old_fc2 = d.DEPFC2(n);
        d.X3(n) = lerp(from.level(n), nx.level(n));
        d.DEP(n) = lerp(from.depth(n), nx.depth(n));
        d.DEPFC2(n) = (d.DEP(n) - old_dep) * altm + old_fc2 * (1.0f - alpha);
        d.DEPFAC(n) = lerp(from.rate(n), nx.rate(n));
    }
    io::write_free(ECHO_CHANNEL, io::Items{altm, alpha, phi});
}

/// Mode 0: keeps this step's hydrodynamics for a later step that re-uses its factorisation.
void write_snapshot() {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    const Blk1& b = BLK1;
    const Blknod& d = BLKNOD;
    if (!run.snapshot_open) {
        io::open(SNAPSHOT_CHANNEL, "", io::Status::Scratch, io::Form::Unformatted);
        run.snapshot_open = true;
        VELOCITY_INPUT.snapshot_steps.clear();
    } else if (!run.snapshot_written) {
        // After a re-use step: append, so that no saved snapshot is overwritten.
        while (io::try_read_record(SNAPSHOT_CHANNEL, VELOCITY_INPUT.snapshot_in)) ++VELOCITY_INPUT.snapshots;
    }
    run.snapshot_written = true;
    io::ByteWriter& w = VELOCITY_INPUT.snapshot_out;
    w.clear();
    w.r4(b.TET).i4(b.NP);
    for (int32_t n = 1; n <= b.NP; ++n) {
        w.r4s(&d.VEL(1, n), 6);
        w.r4(d.DEP(n));
    }
    w.r4s(&d.X3(1), std::size_t(b.NP));
    w.r4s(&d.DEPFAC(1), std::size_t(b.NP));
    io::write_record(SNAPSHOT_CHANNEL, w.bytes());
    VELOCITY_INPUT.snapshot_steps.push_back(b.ICYC);
}

/// Reads one snapshot record into VEL, DEP, X3 and DEPFAC; false on a read error.
bool read_snapshot() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    std::vector<uint8_t>& bytes = VELOCITY_INPUT.snapshot_in;
    if (!io::try_read_record(SNAPSHOT_CHANNEL, bytes)) return false;
    const std::size_t np = std::size_t(b.NP);
    if (bytes.size() < 8 + 4 * 9 * np) return false;
    io::ByteReader in(bytes);
    b.VTIME = in.r4();
    if (in.i4() != b.NP) return false;
    for (int32_t n = 1; n <= b.NP; ++n) {
        for (int k = 1; k <= 6; ++k) d.VEL(k, n) = in.r4();
        d.DEP(n) = in.r4();
    }
    for (int32_t n = 1; n <= b.NP; ++n) d.X3(n) = in.r4();
    for (int32_t n = 1; n <= b.NP; ++n) d.DEPFAC(n) = in.r4();
    return true;
}

/// Mode 0, a step that re-uses a saved factorisation: the hydrodynamics saved with it.
void reuse_snapshot() {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    Blk1& b = BLK1;
    const int32_t want = BLKSAV.IRESL(1);
    if (want < 1) range_stop({"GETVEL", "RS CARD"}, "STEP TO RE-USE", want);
    const auto fail = [] { io::stop_text_error("  Error reading generated velocity file"); };
    if (!io::is_open(SNAPSHOT_CHANNEL)) fail();
    // The place of the snapshot that step `want` wrote (its last, should it have written two).
    const auto at = std::find(VELOCITY_INPUT.snapshot_steps.rbegin(), VELOCITY_INPUT.snapshot_steps.rend(), want);
    if (at == VELOCITY_INPUT.snapshot_steps.rend()) fail();
    const int32_t place = int32_t(VELOCITY_INPUT.snapshot_steps.rend() - at);  // 1-based
    if (run.snapshot_written || place <= VELOCITY_INPUT.snapshots) {
        // Snapshots were appended since the count was taken, or the wanted one lies behind.
        io::rewind(SNAPSHOT_CHANNEL);
        VELOCITY_INPUT.snapshots = 0;
        run.snapshot_written = false;
    }
    while (VELOCITY_INPUT.snapshots < place) {
        if (!read_snapshot()) fail();
        ++VELOCITY_INPUT.snapshots;
    }
    io::write_free(b.LOUT, io::Items{BLKNOD.VEL(1, 1)});
}

void mode_0() {
    const Blk1& b = BLK1;
    const Blksav& s = BLKSAV;
    const int32_t npass = BLKCON.NPASS;
    bool factorised = false, snapshot = false;
    for (int32_t p = 1; p <= npass; ++p) {
        factorised = factorised || s.ISAVA(p) > 0;
        snapshot = snapshot || s.ISAV(p) >= 0;
    }
    if (!factorised) {
        reuse_snapshot();
        return;
    }
    const float t = b.TET + (BLKTIM.DAYOFY - 1.0f) * 24.0f;
    match_model_time(t);
    interpolate(t);
    if (snapshot) write_snapshot();
}

void mode_1() {
    VelocityInput::Run& run = VELOCITY_INPUT.run;
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    if (b.ICYC == 1) {
        Record& rec = next_record();
        read_next(rec);
        const bool short_layout = file_layout() == Layout::Short;
        for (int32_t n = 1; n <= b.NP; ++n) {
            for (int k = 1; k <= 6; ++k) d.VEL(k, n) = rec.vel(k, n);
            d.DEP(n) = rec.depth(n);
            d.DEPFAC(n) = rec.rate(n);
            if (short_layout) d.X3(n) = rec.level(n);
        }
        run.t_next = rec.T;
    }
    io::write_free(ECHO_CHANNEL, io::Items{std::string_view("Time ONLY file ="), run.t_next,
                                           std::string_view("current time ="), b.TET});
}

// Type codes of the constituents the hydrodynamic data may carry (rows of DEFNAM).
constexpr int32_t TEMPERATURE_TYPE = 11;
constexpr int32_t SALINITY_TYPE = 14;

/// Appends a constituent carried by the hydrodynamic data, with the default name and unit of
/// its type.
void add_constituent(int32_t& position, int32_t type) {
    Blk1& b = BLK1;
    verify_index({"GETVEL", "C1 CARD"}, "NUMBER OF CONSTITUENTS", b.NQAL, 0, MQL - 1);
    b.NQAL = b.NQAL + 1;
    position = b.NQAL;
    BLKCHR.CNAME(b.NQAL) = BLKCHR.DEFNAM(type, 1);
    BLKCHR.CUNIT(b.NQAL) = BLKCHR.DEFNAM(type, 2);
    BLKCON.IPASSK(b.NQAL) = 0;
}

/// Whether the data carry flow (some |u| + |v| > 0) and a non-zero value in VEL(row, n).
bool carried(int32_t row) {
    const Blknod& d = BLKNOD;
    float speed = 0.0f, value = 0.0f;
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        speed = speed + std::fabs(d.VEL(1, n)) + std::fabs(d.VEL(2, n));
        value = value + d.VEL(row, n);
        if (speed > 0.0f && value != 0.0f) return true;
    }
    return false;
}

/// Processing every call ends with.
void final_processing() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    Blkcon& c = BLKCON;
    // A node whose velocity has the same words as the node before it (a uniform field, a
    // column's layer nodes) takes that node's angle: the same words give the same angle.
    uint32_t last_u = 0, last_v = 0;
    float last_angle = 0.0f;
    bool have_last = false;
    for (int32_t n = 1; n <= b.NP; ++n) {
        const float u = d.VEL(1, n), v = d.VEL(2, n);
        const uint32_t bu = std::bit_cast<uint32_t>(u), bv = std::bit_cast<uint32_t>(v);
        if (have_last && bu == last_u && bv == last_v) {
            assert(std::bit_cast<uint32_t>(last_angle) ==
                   std::bit_cast<uint32_t>((u == 0.0f && v == 0.0f) ? 0.0f : std::atan2(v, u)));
            d.ALFA(n) = last_angle;
            continue;
        }
        last_angle = (u == 0.0f && v == 0.0f) ? 0.0f : std::atan2(v, u);
        last_u = bu;
        last_v = bv;
        have_last = true;
        d.ALFA(n) = last_angle;
    }
    if (b.ITAUTO == 0 && c.ITEMP == 0 && carried(5)) {
        add_constituent(c.ITEMP, TEMPERATURE_TYPE);
        b.ITAUTO = 1;
    }
    if (b.ISAUTO == 0 && c.ISALIN == 0 && carried(4)) {
        add_constituent(c.ISALIN, SALINITY_TYPE);
        b.ISAUTO = 1;
    }
    if (b.ITAUTO == 1 && c.ITEMP > 0)
        for (int32_t n = 1; n <= b.NP; ++n) d.CONC(c.ITEMP, n) = d.VEL(5, n);
    if (b.ISAUTO == 1 && c.ISALIN > 0)
        for (int32_t n = 1; n <= b.NP; ++n) d.CONC(c.ISALIN, n) = d.VEL(4, n);
}

}  // namespace

bool velocity_input_reads_file() {
    const int32_t mode = BLK1.MBAND < 0 ? BLK1.MBAND : BLK1.MBAND % 100;
    return mode == 0 || mode == 1;
}

velfile::Request velocity_file_request() { return velfile::Request{file_layout(), year_flag() == 1}; }

void GETVEL() {
    Blk1& b = BLK1;
    VELOCITY_INPUT.mode = b.MBAND < 0 ? b.MBAND : b.MBAND % 100;
    const bool from_file = VELOCITY_INPUT.mode == 0 || VELOCITY_INPUT.mode == 1;
    if (b.ICYC == 0) {
        // A new run: constituents appended by an earlier run are not this run's.
        b.ITAUTO = 0;
        b.ISAUTO = 0;
    } else if (b.ICYC == 1) {
        reset_velocity_input(from_file);
        // With "IV" cards the step-0 call belongs to this run: what it appended stays in use.
        if (VELOCITY_INPUT.mode >= 0) {
            b.ITAUTO = 0;
            b.ISAUTO = 0;
        }
    }
    if (b.ICYC >= 1) step_entry();

    if (VELOCITY_INPUT.mode < 0) {
        if (b.ICYC == 0) iv_cards();
    } else if (from_file) {
        if (b.IVEL <= 0)
            input_error("GETVEL", "VELOCITY MODE " + std::to_string(VELOCITY_INPUT.mode) +
                                      " NEEDS A VELOCITY FILE (VELFIL OR VELBNFIL)");
        if (VELOCITY_INPUT.mode == 0) {
            mode_0();
        } else {
            mode_1();
        }
    }
    final_processing();
}

}  // namespace model
