// The station-weights program: file names, log, grid, polygons and stations, one model run
// per group of five stations, weights file, clean-up. Every step announces itself on the
// console and in the log, so the log of a run reads as its protocol.
#include "driver/vordelmax.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/console_log.hpp"
#include "driver/geom.hpp"
#include "driver/modelinput.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polyfiles.hpp"
#include "driver/polygeom.hpp"
#include "driver/read_geom.hpp"
#include "driver/read_torveqfile.hpp"
#include "driver/replace_file.hpp"
#include "driver/weights.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/control/wqmain.hpp"

namespace driver {

namespace {

constexpr std::string_view LOG_NAME = "vordelmax.log";
constexpr std::size_t NAME_LENGTH = 60;
constexpr std::size_t LONGEST_READ = 1024;  ///< a name read is seen up to this length
constexpr int32_t STATIONS_PER_RUN = 5;

/// The five files a model run leaves behind.
constexpr std::string_view INTERMEDIARY_FILES[] = {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT",
                                                   "noDecay5.zqk"};

using sv = std::string_view;

void console(const io::Items& items) { io::write_free(io::CONSOLE_OUT, items); }
void log(const io::Items& items) { io::write_free(LOG_CHANNEL, items); }
void both(const io::Items& items) { both_free(LOG_CHANNEL, items); }

sv trimmed(const std::string& name) { return io::trim_right(name); }

/// A name longer than the 60 characters a file name holds would be cut to another name:
/// the driver's error report instead.
void refuse_long_name(sv name) {
    const sv given = io::trim_right(name);
    if (given.size() > NAME_LENGTH)
        error_report(LOG_CHANNEL, "FILE NAME LONGER THAN 60 CHARACTERS: " + std::string(given));
}

/// One file name read free-format from a channel (the console or the input file), read wider
/// than its 60 characters so that a longer one is seen and refused.
std::string read_name(int channel) {
    std::string name;
    io::read_free(channel, io::Targets{io::text(name, static_cast<int>(LONGEST_READ))});
    refuse_long_name(name);
    return io::fixed(name, NAME_LENGTH);
}

/// Prompts for a file name on the console (a blank line before every prompt but the first).
std::string ask(sv prompt, bool first) {
    if (!first) console({sv(" ")});
    console({prompt});
    return read_name(io::CONSOLE_IN);
}

/// A file the run reads: a directory of that name is said to be one, as is a device, pipe or
/// socket not a regular file (its reads may never end); a missing file gets `missing` and the
/// name.
void require(const std::string& name, sv label, sv missing) {
    const std::string given(trimmed(name));
    if (io::is_directory(given)) error_report(LOG_CHANNEL, std::string(label) + " IS A DIRECTORY: " + given);
    if (io::is_device(given)) error_report(LOG_CHANNEL, std::string(label) + " IS NOT A REGULAR FILE: " + given);
    if (!io::file_exists(given)) error_report(LOG_CHANNEL, std::string(missing) + given);
}

struct FileNames {
    std::string INPFIL, GRIDF, STAF, POLYF, WTF;
};

/// The weights file is checked before the first model run: it must not replace one of the
/// run's other files (which would be overwritten, or deleted by the clean-up, while the run
/// reports success), and it must be possible to create it.
void check_weights_name(const FileNames& f) {
    const std::string wtf(trimmed(f.WTF));
    struct Taken {
        sv label;
        std::string name;
    };
    std::vector<Taken> taken = {{"GRID FILE", f.GRIDF},
                                {"STATION FILE", f.STAF},
                                {"POLYGON FILE", f.POLYF},
                                {"LOG FILE", std::string(LOG_NAME)}};
    if (!f.INPFIL.empty()) taken.push_back({"INPUT FILE", f.INPFIL});
    for (sv name : INTERMEDIARY_FILES) taken.push_back({"INTERMEDIARY FILE", std::string(name)});
    for (const Taken& t : taken)
        if (same_file(wtf, trimmed(t.name)))
            error_report(LOG_CHANNEL, "WEIGHTS FILE WOULD REPLACE THE " + std::string(t.label) + ": " + wtf);
    const std::string fault = replace_fault(wtf);
    if (!fault.empty()) error_report(LOG_CHANNEL, "WEIGHTS FILE CANNOT BE CREATED: " + wtf + " (" + fault + ")");
}

/// The model's files are made in the current directory: one that cannot be created there (a
/// directory the user may not write, a directory of that name) is found before the first model
/// run, as the weights file is, naming the file and the system's reason. They are the
/// program's own, written and read back: one present as a device, pipe or socket (or a link to
/// one) would lose what is written or never end a read, and is refused as well.
void check_intermediary_files() {
    for (sv name : INTERMEDIARY_FILES) {
        if (io::is_device(name))
            error_report(LOG_CHANNEL, "INTERMEDIARY FILE IS NOT A REGULAR FILE: " + std::string(name));
        const std::string fault = replace_fault(name);
        if (!fault.empty())
            error_report(LOG_CHANNEL, "INTERMEDIARY FILE CANNOT BE CREATED: " + std::string(name) + " (" + fault + ")");
    }
}

/// The model's files of a call, once its weights are stored: deleted, so that the next call
/// creates them anew. Replacing a file just written by truncating it makes the file system
/// write its pages out first (ext4 does, for a file replaced that way), which the calling
/// thread waits for; a file deleted before its pages are written costs nothing to write. A
/// name that is a link, or a file with another name, is kept for the next call to write
/// through, as before.
void delete_call_files() {
    for (sv name : INTERMEDIARY_FILES)
        if (io::is_lone_regular_file(name)) io::remove_file(name);
}

/// The files the run reads must not be one of the files it writes under fixed names (they
/// would be overwritten, or deleted by the clean-up): refused before the first model run.
void check_input_names(const FileNames& f) {
    struct Read {
        sv label;
        const std::string& name;
    };
    const Read read[] = {
        {"INPUT FILE", f.INPFIL}, {"GRID FILE", f.GRIDF}, {"STATION FILE", f.STAF}, {"POLYGON FILE", f.POLYF}};
    for (const Read& r : read) {
        if (r.name.empty()) continue;
        const std::string name(trimmed(r.name));
        for (sv own : INTERMEDIARY_FILES)
            if (same_file(name, own))
                error_report(LOG_CHANNEL, std::string(r.label) + " WOULD BE REPLACED BY THE INTERMEDIARY FILE " +
                                              std::string(own) + ": " + name);
        if (same_file(name, LOG_NAME))
            error_report(LOG_CHANNEL, std::string(r.label) + " WOULD BE REPLACED BY THE LOG FILE: " + name);
    }
}

/// The four file names, from the input file named on the command line or asked for at the
/// console, each logged and (but the weights file) checked for existence.
FileNames file_names(int argc, char** argv) {
    const bool from_file = argc > 1;
    FileNames f;
    if (from_file) {
        refuse_long_name(argv[1]);
        f.INPFIL = io::fixed(argv[1], NAME_LENGTH);
        const std::string& INPFIL = f.INPFIL;
        require(INPFIL, "INPUT FILE", "INPUT FILE NOT FOUND: ");
        io::open(INPUT_CHANNEL, INPFIL, io::Status::Unknown);
        f.GRIDF = read_name(INPUT_CHANNEL);
        f.STAF = read_name(INPUT_CHANNEL);
        f.POLYF = read_name(INPUT_CHANNEL);
        f.WTF = read_name(INPUT_CHANNEL);
        io::close(INPUT_CHANNEL);
        console({sv("READING DATA FROM INPUT FILE: "), trimmed(INPFIL)});
        console({sv("GRID FILE: "), trimmed(f.GRIDF)});
        console({sv("STATION FILE: "), trimmed(f.STAF)});
        console({sv("POLYGON FILE: "), trimmed(f.POLYF)});
        console({sv("WEIGHTS FILE: "), trimmed(f.WTF)});
    }

    // The log holds the grid file's name at its full length, the others trimmed.
    if (!from_file) f.GRIDF = ask("PLEASE ENTER GRID FILE NAME:", true);
    log({sv("GRID FILE: "), sv(f.GRIDF)});
    require(f.GRIDF, "GRID FILE", "MISSING GRID FILE: ");

    if (!from_file) f.STAF = ask("PLEASE ENTER STATION FILE NAME:", false);
    log({sv("STATION FILE: "), trimmed(f.STAF)});
    require(f.STAF, "STATION FILE", "MISSING STATION FILE: ");

    if (!from_file) f.POLYF = ask("PLEASE ENTER POLYGON FILE NAME:", false);
    log({sv("POLYGON FILE: "), trimmed(f.POLYF)});
    require(f.POLYF, "POLYGON FILE", "MISSING POLYGON FILE ");

    if (!from_file) f.WTF = ask("PLEASE ENTER WEIGHTS FILE NAME (TO BE CREATED):", false);
    log({sv("WEIGHTS FILE: "), trimmed(f.WTF)});
    check_input_names(f);
    check_weights_name(f);
    check_intermediary_files();
    return f;
}

/// The elapsed-time line on the console and the log: whole seconds since the tick count
/// `start`, in integer arithmetic (the tick counter runs over 31 bits).
void elapsed_time(int32_t start) {
    int64_t ticks = int64_t(io::clock_ticks()) - start;
    if (ticks < 0) ticks += int64_t(1) << 31;
    const int32_t seconds = static_cast<int32_t>(ticks / io::TICKS_PER_SECOND);
    static const io::Format TOOK("A, F6.2, A");
    const io::Items took{sv(" PROGRAM TOOK "), static_cast<float>(seconds), sv(" SEC")};
    console({sv(" ")});
    io::write(io::CONSOLE_OUT, TOOK, took);
    log({sv(" ")});
    io::write(LOG_CHANNEL, TOOK, took);
}

/// Opens the log afresh, every line written through as it comes, so that an interrupted run
/// keeps its protocol up to that point. A log that cannot be written ends the run at once,
/// with the error report on the console alone.
void open_log() {
    const std::string fault = open_fault(LOG_NAME);
    if (!fault.empty())
        error_report(LOG_CHANNEL, "LOG FILE CANNOT BE OPENED: " + std::string(LOG_NAME) + " (" + fault + ")");
    io::open(LOG_CHANNEL, LOG_NAME, io::Status::Replace);
    io::flush_each_line(LOG_CHANNEL);
}

/// A polygon or station file that yields none (a count of 0, or a count standing outside the
/// columns it is read from) would give a weights file without weights: refused.
void refuse_empty(int32_t count, sv message, const std::string& name) {
    if (count == 0) error_report(LOG_CHANNEL, std::string(message) + std::string(trimmed(name)));
}

}  // namespace

void VORDELMAX(int argc, char** argv) {
    io::set_numerical_mode();

    open_log();
    log({sv(".LOG FILE FOR TALU STATION WEIGHTS PROGRAM")});
    log({sv(" ")});
    console({sv("**PROGRAM FOR GENERATING POLYGON WEIGHTING VALUES GIVEN STATION LOCATIONS**")});
    console({sv("**IN THE VELMAR-OSTREN DELTA**")});
    console({sv(" ")});

    const FileNames names = file_names(argc, argv);
    const std::string& GRIDF = names.GRIDF;

    // The timed part of the run starts here, after the prompts.
    const int32_t start = io::clock_ticks();

    RunData d;
    both({sv(" ")});
    both({sv("READING GRID FILE...")});
    read_grid_file(GRIDF, LOG_CHANNEL);
    both({sv("   NODES IN GRID = "), geom.NPGRD});

    both({sv(" ")});
    both({sv("READING POLYGON FILE...")});
    read_polygon_file(names.POLYF, d.poly, LOG_CHANNEL);
    refuse_empty(d.poly.NPOLY, "NO POLYGONS IN THE POLYGON FILE: ", names.POLYF);
    both({sv("READING STATION LOCATION FILE...")});
    read_station_file(names.STAF, d.sta, LOG_CHANNEL);
    refuse_empty(d.sta.NSTA, "NO STATIONS IN THE STATION FILE (COUNT IN COLUMNS 20-25): ", names.STAF);

    both({sv("CALCULATING POLYGON CENTROIDS...")});
    polygon_centroids(d.poly, d.search);
    both({sv("CALCULATING CLOSEST GRID POINTS TO POLYGON CENTROIDS...")});
    centroid_nodes(d.poly, grid_x(), grid_y(), grid_active(), d.search, LOG_CHANNEL);
    both({sv("CALCULATING CLOSEST GRID POINT TO STATION POINTS")});
    station_nodes(d.sta, grid_x(), grid_y(), d.search, LOG_CHANNEL);
    both({sv("FINDING STATION POLYGON INDICES...")});
    station_polygons(d.poly, d.sta, d.search);
    both({sv("LOCATING GRID POINTS WITHIN EACH POLYGON...")});
    polygon_nodes(d.poly, grid_x(), grid_y(), grid_active(), d.search, LOG_CHANNEL);

    // One model run per group of five stations; the last group may be incomplete.
    const int32_t NSTA = d.sta.NSTA;
    const int32_t NRUNS = (NSTA + STATIONS_PER_RUN - 1) / STATIONS_PER_RUN;
    create_weights(d.wgt, d.poly.NPOLY, NSTA);
    for (int32_t r = 1; r <= NRUNS; ++r) {
        const io::Items header{sv("WEIGHT CALCULATION PROGRAM RUN NUMBER: "), r, sv(" OF "), NRUNS};
        console({sv(" ")});
        console(header);
        console({sv(" ")});
        log({sv(" ")});
        log(header);
        log({sv(" ")});

        both({sv("GENERATING INPUT FILES...")});
        write_model_input(d.search, d.sta, GRIDF, r);
        both({sv("CALCULATING WEIGHTS...")});
        model::WQMAIN();
        both({sv("READING OUTPUT FILES...")});
        read_torveqfile(d.res);
        both({sv("STORING RESULTANT WEIGHTS...")});
        const int32_t FIRST = STATIONS_PER_RUN * r - (STATIONS_PER_RUN - 1);
        const int32_t NC = std::min(STATIONS_PER_RUN, NSTA - FIRST + 1);
        store_weights(d.wgt, d.search, d.res, FIRST, NC);
        if (r < NRUNS) delete_call_files();
    }

    write_weights(names.WTF, d.wgt, d.search, d.sta, LOG_CHANNEL);

    both({sv(" ")});
    both({sv("DELETING INTERMEDIARY FILES...")});
    for (sv name : INTERMEDIARY_FILES) io::remove_file(name);

    elapsed_time(start);

    console({sv(" ")});
    console({sv("PROGRAM EXITED NORMALLY")});
    log({sv(" ")});
    log({sv("PROGRAM EXITED NORMALLY")});
    io::close(LOG_CHANNEL);
    io::stop_plain();
}

}  // namespace driver
