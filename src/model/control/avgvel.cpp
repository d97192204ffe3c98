#include "model/control/avgvel.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/tidal.hpp"
#include "model/control/file.hpp"
#include "model/control/getvel.hpp"

namespace model {

namespace {

constexpr float WINDOW_HOURS = 24.75f;

TidalAveraging& state = TIDAL;
velfile::Record& record = TIDAL.record;

velfile::Request request(bool probe_year = false) {
    return velfile::Request{state.short_layout ? velfile::Layout::Short : velfile::Layout::Long, state.with_year, -1,
                            probe_year};
}

/// Reads the next record of channel 123 into `record`. A node count beyond the work arrays
/// stops the run.
velfile::Read read_next(bool probe_year = false) {
    const velfile::Read r = velfile::read_record(AVERAGING_VELOCITY_CHANNEL, request(probe_year), record);
    if (r == velfile::Read::NodeCount) range_stop({"AVGVEL", "VELOCITY FILE"}, "NODE COUNT", record.NP);
    return r;
}

/// Ends the run: the set-up cannot read the first two records of the velocity file.
[[noreturn]] void unreadable_start() {
    const std::string name(io::trim_right(BLKCON.VELFNM));
    input_error("AVGVEL", "CANNOT READ THE FIRST TWO RECORDS OF THE VELOCITY FILE " + name);
}

/// Opens the velocity file again and takes the first window's start from its first two
/// records; the run ends when they cannot be read.
void set_up() {
    Blkden& den = BLKDEN;
    // Only the raw binary file's name is kept for the second reading.
    if (BLK1.IVEL <= 0 || io::channel_form(BLK1.IVEL) != io::Form::Binary)
        input_error("AVGVEL", "DGRAV CARDS NEED THE VELOCITY FILE NAMED ON A VELBNFIL CARD");
    io::open(AVERAGING_VELOCITY_CHANNEL, BLKCON.VELFNM, io::Status::Old, io::Form::Binary);
    den.IUAVG = AVERAGING_VELOCITY_CHANNEL;
    // A file that the velocity input reads is read as it reads it, with its retry without the
    // year; any other is read in the short layout with the year.
    const bool as_input = velocity_input_reads_file();
    const velfile::Request rq = velocity_file_request();
    state.short_layout = !as_input || rq.layout == velfile::Layout::Short;
    state.with_year = !as_input || rq.with_year;
    velfile::Read r = read_next(as_input && state.with_year);
    if (r == velfile::Read::InputError && as_input && state.with_year) {
        io::rewind(AVERAGING_VELOCITY_CHANNEL);
        state.with_year = false;
        r = read_next();
    }
    if (r != velfile::Read::Ok) unreadable_start();
    const float T1 = record.T;
    if (read_next() != velfile::Read::Ok) unreadable_start();
    const float T2 = record.T;
    den.NPAVG = record.NP;
    den.TIM_AVG = 0.0f;
    den.TIM_FIRST = 1.0E30f;
    den.TIM_LAST = T1 - (T2 - T1);
    io::rewind(AVERAGING_VELOCITY_CHANNEL);
    refuse_model_output("FILE", "AVERAGED VELOCITY FILE", "avg.vrs", AVERAGING_OUTPUT_CHANNEL);
    io::open(AVERAGING_OUTPUT_CHANNEL, "avg.vrs", io::Status::Replace, io::Form::Binary);
}

/// Keeps what the output record needs of the record just read and adds its speeds.
void take_record() {
    state.np = record.NP;
    state.year = record.year;
    for (int32_t n = 1; n <= record.NP; ++n) {
        state.depths(n) = record.depth(n);
        const float u = record.vel(1, n), v = record.vel(2, n);
        state.sums(n) = state.sums(n) + std::sqrt(u * u + v * v);
    }
    state.last_level = record.NP > 0 ? record.level(record.NP) : 0.0f;
    state.last_rate = record.NP > 0 ? record.rate(record.NP) : 0.0f;
}

/// One record of "avg.vrs": the window's averages in the short layout with the year.
void write_output() {
    const Blkden& den = BLKDEN;
    io::ByteWriter& w = state.out;
    w.clear();
    w.r4(den.TIM_AVG).i4(state.np).i4(state.year);
    for (int32_t n = 1; n <= state.np; ++n) w.r4(den.UAVG(n)).r4(den.VAVG(n)).r4(state.depths(n));
    for (int32_t n = 1; n <= state.np; ++n) w.r4(state.last_level);
    for (int32_t n = 1; n <= state.np; ++n) w.r4(state.last_rate);
    io::write_raw(AVERAGING_OUTPUT_CHANNEL, w.bytes());
}

}  // namespace

void AVGVEL(float& T) {
    Blkden& den = BLKDEN;
    if (!state.started) set_up();
    static const io::Format log("A, 5F10.3");
    io::write(AVERAGING_LOG_CHANNEL, log,
              io::Items{std::string_view(" Current Time, Tim_Avg, Tim_first, Tim_last"), T, den.TIM_AVG, den.TIM_FIRST,
                        den.TIM_LAST});
    if (den.TIM_LAST >= T) return;

    state.started = true;
    state.sums.fill(0.0f);
    den.TIM_AVG = 0.0f;
    int32_t c = 0;
    const float E = den.TIM_LAST + WINDOW_HOURS;
    if (E <= 0.0f) {
        den.TIM_LAST = 0.0f;
        return;
    }
    static const io::Format read_log("A, 3F10.3");
    while (den.TIM_AVG < E) {
        // The end of the file within a window drops the part read: the last averages stay.
        if (read_next() != velfile::Read::Ok) return;
        den.TIM_AVG = record.T;
        io::write(AVERAGING_LOG_CHANNEL, read_log, io::Items{std::string_view(" *** Read Time "), den.TIM_AVG});
        take_record();
        ++c;
        if (c == 1) den.TIM_FIRST = den.TIM_AVG;
    }
    den.TIM_LAST = den.TIM_AVG;
    if (c == 1) return;
    for (int32_t n = 1; n <= den.NPAVG; ++n) {
        den.UAVG(n) = state.sums(n) / float(c);
        den.VAVG(n) = 0.0f;
    }
    write_output();
}

}  // namespace model
