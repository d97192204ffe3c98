// Bad input, failed writes and a killed run as a user meets them: the program as a subprocess
// in a scratch directory on a reference grid, with one thing wrong. Each run must end with the
// driver's error report (or the record layer's error termination), a failure status, and
// nothing lost.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "driver_fixtures.hpp"
#include "model/mesh/geomfile.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using model::GeomLayout;

namespace {

using Lines = std::vector<std::string>;

const char* const INTERMEDIARY[] = {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "noDecay5.zqk"};

struct BadInput : ::testing::Test {
    testsupport::ScratchDir dir{"badinput"};
    fs::path at(const std::string& f) const { return dir.path() / f; }

    void SetUp() override {
        const fs::path src = testsupport::data_path("reference/mixed");
        for (const char* f : {"grid.bin", "poly.txt", "sta.txt"}) fs::copy_file(src / f, at(f));
        names("weights.out");
    }
    void names(const std::string& weights, const std::string& grid = "grid.bin") {
        testsupport::write_file(at("input.txt"), grid + "\nsta.txt\npoly.txt\n" + weights + "\n");
    }
    testsupport::RunResult run() { return testsupport::run_program(VORDELMAX_BINARY, {"input.txt"}, dir.path()); }
    Lines log() const { return drvtest::text_lines(testsupport::read_file(at("vordelmax.log"))); }
    int model_runs() const {
        int n = 0;
        for (const std::string& l : log()) n += l.rfind(" WEIGHT CALCULATION PROGRAM RUN NUMBER:", 0) == 0;
        return n;
    }
    // A run refused with `message` on the console and in the log, status 1.
    void expect_refused(const testsupport::RunResult& r, const std::string& message) {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(drvtest::error_message(drvtest::text_lines(r.out)), message) << r.out;
        EXPECT_EQ(drvtest::error_message(log()), message);
        for (const std::string& l : log()) EXPECT_NE(l, " PROGRAM EXITED NORMALLY");
    }
    // The file names of the directory that begin with `prefix`.
    Lines entries(const std::string& prefix) const {
        Lines v;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(prefix, 0) == 0) v.push_back(e.path().filename().string());
        return v;
    }
    // Starts the program on the input file in the scratch directory, its console streams in the
    // files "console.out" and "console.err" there; the caller waits for it. With `unprivileged`
    // the child gives up root's rights first (user and group 65534, "nobody"), as a user
    // without them runs the program; it runs a copy of the program in the scratch directory,
    // which that user can reach wherever the build lies. With a `file_size_limit` of 0 or more
    // the child runs under that limit as a shell's ulimit -f sets it, with the signal SIGXFSZ
    // as a shell leaves it: not ignored.
    pid_t start(bool unprivileged = false, long long file_size_limit = -1) const {
        const std::string out = at("console.out").string(), err = at("console.err").string();
        const std::string in = at("console.in").string(), wd = dir.path().string();
        testsupport::write_file(in, "");
        std::string program = VORDELMAX_BINARY, input = "input.txt";
        if (unprivileged) {
            fs::permissions(dir.path(), fs::perms(0755));
            fs::copy_file(program, at("vordelmax"), fs::copy_options::overwrite_existing);
            fs::permissions(at("vordelmax"), fs::perms(0755));
            program = at("vordelmax").string();
        }
        char* argv[] = {program.data(), input.data(), nullptr};
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        // The child: only calls that are safe between fork and exec.
        const int fd_in = ::open(in.c_str(), O_RDONLY);
        const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd_in < 0 || fd_out < 0 || fd_err < 0 || ::dup2(fd_in, 0) < 0 || ::dup2(fd_out, 1) < 0 ||
            ::dup2(fd_err, 2) < 0 || ::chdir(wd.c_str()) != 0)
            ::_exit(126);
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        if (file_size_limit >= 0) {
            const struct rlimit lim = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
            if (::signal(SIGXFSZ, SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    // Waits for a started program: its exit status, or 128 + the signal that ended it.
    static int wait_for(pid_t pid) {
        int w = 0;
        ::waitpid(pid, &w, 0);
        return WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    }
    // A started program's status and console, once it has ended.
    testsupport::RunResult finished(pid_t pid) const {
        testsupport::RunResult r;
        r.status = wait_for(pid);
        r.out = testsupport::read_file(at("console.out"));
        r.err = testsupport::read_file(at("console.err"));
        return r;
    }
};

// Lines of a console capture, each ended by LF (a test failure on a last line without).
Lines console_lines(const std::string& text) {
    if (!text.empty() && text.back() != '\n') ADD_FAILURE() << "last line without line end: " << text;
    return drvtest::text_lines(text);
}

// Whether `part` is `whole` or its beginning.
bool begins(const Lines& whole, const Lines& part) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

// A weights file that cannot be written whole (a regular file behind a file-size limit, with the
// signal ignored or as a shell leaves it): the run fails with the system's reason, in the
// driver's error report on the console and in the log and, as every failed write, on the error
// stream; an earlier weights file is left as it was, with no temporary file beside it.
TEST_F(BadInput, FailedWeightsWriteFailsTheRunAndKeepsTheEarlierFile) {
    // 3000 small polygons, one round each of the first grid nodes, make a weights file far
    // larger than every other file of the run; a file-size limit between the two cuts only it.
    model::GeomFile grid;
    const std::string bytes = testsupport::read_file(at("grid.bin"));
    ASSERT_TRUE(model::decode_geom_raw({bytes.begin(), bytes.end()}, grid));
    std::string polys = "3000\n";
    for (int n = 0; n < 3000; ++n) {
        const model::GeomNode& g = grid.mesh.nodes[std::size_t(n)];
        polys += "3\n" + std::to_string(g.x - 0.5) + " " + std::to_string(g.y - 0.5) + "\n" +
                 std::to_string(g.x + 0.5) + " " + std::to_string(g.y - 0.5) + "\n" + std::to_string(g.x) + " " +
                 std::to_string(g.y + 0.5) + "\n";
    }
    testsupport::write_file(at("poly.txt"), polys);
    names("weights.out");
    ASSERT_EQ(run().status, 0);
    const std::string earlier = testsupport::read_file(at("weights.out"));
    ASSERT_GT(earlier.size(), 700000u);
    // The shell takes the program's path as its $0, outside the command's text, so a path with
    // a blank or a quote stays one word.
    // 1200 blocks: 600 KB (or 1200 KB where a block is 1 KB, which the weights file
    // outgrows as well); the listing, the largest file of the model, has less than 512 KB.
    const std::function<testsupport::RunResult()> ways[] = {
        [&] {
            return testsupport::run_program(
                "/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 1200; exec \"$0\" input.txt", VORDELMAX_BINARY}, dir.path());
        },
        [&] { return finished(start(false, 1200 * 512)); },
    };
    for (const auto& way : ways) {
        const testsupport::RunResult r = way();
        expect_refused(r, "WEIGHTS FILE NOT WRITTEN: weights.out (File too large)");
        EXPECT_EQ(r.err, " ERROR -- WRITE FAILED ON weights.out: File too large\n");
        EXPECT_EQ(model_runs(), 3);
        EXPECT_EQ(testsupport::read_file(at("weights.out")), earlier);
        EXPECT_EQ(entries(".weights.out"), Lines{});
    }
}

// The example on several threads behind file-size limits that strike in turn the control file
// and places all through the listing, most within its node tables, whose rows the worker
// threads format while the calling thread writes them: each run ends with the failed file's
// message alone (no crash, no sanitizer report) and status 1, and the earlier weights file is
// kept.
TEST_F(BadInput, ExampleBehindFileSizeLimitsFailsWithTheFailedFileOnSeveralThreads) {
    const fs::path example = fs::path(VORDELMAX_SOURCE_DIR) / "examples/estuary";
    for (const char* f : {"grid.bin", "poly.txt", "sta.txt"})
        fs::copy_file(example / f, at(f), fs::copy_options::overwrite_existing);
    testsupport::write_file(at("weights.out"), "EARLIER WEIGHTS\n");
    const std::string program = VORDELMAX_BINARY;
    std::map<std::string, int> struck;
    int runs = 0;
    // From 4 KiB, within the control file, to 256 KiB, a few KiB before the listing's end, each
    // limit within a line.
    for (long long limit = 4 * 1024 + 517; limit < 256 * 1024; limit += 12 * 1024, ++runs) {
        SCOPED_TRACE(limit);
        const testsupport::RunResult r = testsupport::run_program(
            "/usr/bin/env", {"VORDELMAX_THREADS=4", program, "input.txt"}, dir.path(), "", limit);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string head = " ERROR -- WRITE FAILED ON ", tail = ": File too large\n";
        const bool one_message =
            r.err.starts_with(head) && r.err.ends_with(tail) && r.err.find('\n') == r.err.size() - 1;
        EXPECT_TRUE(one_message) << r.err;
        if (one_message) ++struck[r.err.substr(head.size(), r.err.size() - head.size() - tail.size())];
        EXPECT_EQ(testsupport::read_file(at("weights.out")), "EARLIER WEIGHTS\n");
        EXPECT_EQ(entries(".weights.out"), Lines{});
    }
    EXPECT_EQ(struck, (std::map<std::string, int>{{"init_weights.OUT", runs - 1}, {"w0.txt", 1}}));
}

// A weights file that cannot be created is found before the first model run.
TEST_F(BadInput, WeightsDestinationIsCheckedBeforeTheFirstModelRun) {
    fs::create_directory(at("adir"));
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing/w.out", "No such file or directory"},
        {"sta.txt/w.out", "Not a directory"},
        {"adir", "Is a directory"},
        {"adir/", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names(c.name);
        expect_refused(run(), std::string("WEIGHTS FILE CANNOT BE CREATED: ") + c.name + " (" + c.reason + ")");
        EXPECT_EQ(model_runs(), 0);
        for (const char* f : INTERMEDIARY) EXPECT_FALSE(fs::exists(at(f))) << f;
    }
    EXPECT_TRUE(fs::is_empty(at("adir")));
}

// A weights name that is one of the run's other files is refused before anything is written,
// and that file is left as it was.
TEST_F(BadInput, WeightsNameOfAnotherFileOfTheRunIsRefused) {
    fs::create_directory(at("sub"));
    fs::create_hard_link(at("poly.txt"), at("sub/poly-link.txt"));
    struct Case {
        std::string name;
        std::string what;
    } cases[] = {
        {"grid.bin", "GRID FILE"},   {"./sta.txt", "STATION FILE"},         {"sub/../poly.txt", "POLYGON FILE"},
        {"input.txt", "INPUT FILE"}, {"sub/poly-link.txt", "POLYGON FILE"}, {"vordelmax.log", "LOG FILE"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const char* f : INTERMEDIARY) all.push_back({f, "INTERMEDIARY FILE"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        // An earlier run's file of that name stays (the log is the run's own).
        if (!fs::exists(at(c.name))) testsupport::write_file(at(c.name), "a file of an earlier run\n");
        std::vector<std::string> before;
        for (const char* f : {"grid.bin", "sta.txt", "poly.txt"}) before.push_back(testsupport::read_file(at(f)));
        const std::string kept = testsupport::read_file(at(c.name));
        names(c.name);
        expect_refused(run(), "WEIGHTS FILE WOULD REPLACE THE " + c.what + ": " + c.name);
        EXPECT_EQ(model_runs(), 0);
        std::size_t k = 0;
        for (const char* f : {"grid.bin", "sta.txt", "poly.txt"})
            EXPECT_EQ(testsupport::read_file(at(f)), before[k++]) << f;
        if (c.name != "vordelmax.log" && c.name != "input.txt") {
            EXPECT_EQ(testsupport::read_file(at(c.name)), kept);
        }
    }
}

// A grid the model cannot use is refused when the driver reads it, naming the node or element,
// in both layouts; no model run starts and no weights file is written.
TEST_F(BadInput, DamagedGridIsRefusedWhenRead) {
    struct Case {
        const char* fault;
        void (*damage)(model::GeomFile&);
    };
    const Case cases[] = {
        {"CORNER 3 OF ELEMENT 2 OUT OF RANGE: 0", [](model::GeomFile& f) { f.mesh.elements[1].NOP[2] = 0; }},
        {"NODE 8 OF ELEMENT 3 OUT OF RANGE: 10", [](model::GeomFile& f) { f.mesh.elements[2].NOP[7] = 10; }},
        {"ORDER ENTRY OF ELEMENT 1 OUT OF RANGE: 5", [](model::GeomFile& f) { f.mesh.elements[0].ELORD = 5; }},
        {"ORDER ENTRY OF ELEMENT 4 OUT OF RANGE: -7", [](model::GeomFile& f) { f.mesh.elements[3].ELORD = -7; }},
        {"ACTIVE ELEMENT COUNT OUT OF RANGE: 0",
         [](model::GeomFile& f) {
             for (auto& e : f.mesh.elements) e.IMAT = -int32_t(&e - f.mesh.elements.data());
         }},
        {"ELEMENT COUNT OUT OF RANGE: 0", [](model::GeomFile& f) { f.mesh.elements.clear(); }},
        {"NODE COUNT OUT OF RANGE: 0",
         [](model::GeomFile& f) {
             f.mesh.nodes.clear();
             f.mesh.widths.clear();
         }},
        {"X OF NODE 6 OUT OF RANGE: NaN", [](model::GeomFile& f) { f.mesh.nodes[5].x = std::nan(""); }},
        {"Y OF NODE 9 OUT OF RANGE: Infinity", [](model::GeomFile& f) { f.mesh.nodes[8].y = HUGE_VAL; }},
        // Slot patterns that the element routine an element goes to cannot compute: a stray
        // seventh node, an empty slot between nodes (a quadrilateral without its last corner but
        // with its last mid-side node), a line without its end node.
        {"NODE COUNT OF ELEMENT 1 OUT OF RANGE: 7", [](model::GeomFile& f) { f.mesh.elements[0].NOP[6] = 4; }},
        {"NODE 4 OF ELEMENT 3 OUT OF RANGE: 0", [](model::GeomFile& f) { f.mesh.elements[2].NOP[3] = 0; }},
        {"CORNER 7 OF ELEMENT 3 OUT OF RANGE: 0", [](model::GeomFile& f) { f.mesh.elements[2].NOP[6] = 0; }},
        {"NODE COUNT OF ELEMENT 2 OUT OF RANGE: 2",
         [](model::GeomFile& f) { f.mesh.elements[1].NOP = {1, 5, 0, 0, 0, 0, 0, 0}; }},
        // Orders that are not a permutation of the active elements.
        {"ORDER ENTRY OF ELEMENT 2 REPEATS THAT OF ELEMENT 1: 1",
         [](model::GeomFile& f) { f.mesh.elements[1].ELORD = 1; }},
        {"ACTIVE ELEMENT MISSING FROM THE ORDER: 3", [](model::GeomFile& f) { f.mesh.elements[2].ELORD = 4; }},
    };
    for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short})
        for (const Case& c : cases) {
            // Nine nodes of a square, four elements: two triangles and a quadrilateral
            // (one inactive), all well formed before the damage.
            model::GeomFile f =
                drvtest::grid(layout, {0, 50, 100, 0, 50, 100, 0, 50, 100}, {0, 0, 0, 50, 50, 50, 100, 100, 100}, 4);
            f.mesh.elements[0].NOP = {1, 2, 3, 6, 9, 5, 0, 0};
            f.mesh.elements[1].NOP = {1, 5, 9, 8, 7, 4, 0, 0};
            f.mesh.elements[2].NOP = {1, 2, 3, 6, 9, 8, 7, 4};
            f.mesh.elements[3].IMAT = 0;
            c.damage(f);
            if (layout == GeomLayout::Long && (f.mesh.nodes.empty() || f.mesh.elements.empty())) continue;  // stop 51
            SCOPED_TRACE(testing::Message() << c.fault << (layout == GeomLayout::Long ? ", long" : ", short"));
            drvtest::write_bytes(at("bad.bin").string(), model::encode_geom_raw(f));
            names("weights.out", "bad.bin");
            expect_refused(run(), std::string("DAMAGED GRID FILE bad.bin: ") + c.fault);
            EXPECT_EQ(model_runs(), 0);
            EXPECT_FALSE(fs::exists(at("weights.out")));
            EXPECT_FALSE(fs::exists(at("w0.txt")));
        }
}

// The example grid with a stray seventh node in a triangle, or with an order entry that
// repeats another, in either layout: refused when the driver reads it, naming the element, before
// any model run; an earlier weights file is kept.
TEST_F(BadInput, ExampleGridWithAStrayNodeOrARepeatedOrderEntryIsRefused) {
    model::GeomFile example;
    const std::string bytes =
        testsupport::read_file(std::filesystem::path(VORDELMAX_SOURCE_DIR) / "examples/estuary/grid.bin");
    ASSERT_TRUE(model::decode_geom_raw({bytes.begin(), bytes.end()}, example));
    ASSERT_EQ(example.mesh.elements[318].NOP[6], 0);
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    struct Case {
        const char* fault;
        void (*damage)(model::GeomFile&);
    };
    const Case cases[] = {
        {"NODE COUNT OF ELEMENT 319 OUT OF RANGE: 7", [](model::GeomFile& f) { f.mesh.elements[318].NOP[6] = 1001; }},
        {"ORDER ENTRY OF ELEMENT 2 REPEATS THAT OF ELEMENT 1: 1",
         [](model::GeomFile& f) { f.mesh.elements[1].ELORD = 1; }},
    };
    for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.fault << (layout == GeomLayout::Long ? ", long" : ", short"));
            model::GeomFile f = example;
            f.layout = layout;
            c.damage(f);
            drvtest::write_bytes(at("bad.bin").string(), model::encode_geom_raw(f));
            names("weights.out", "bad.bin");
            expect_refused(run(), std::string("DAMAGED GRID FILE bad.bin: ") + c.fault);
            EXPECT_EQ(model_runs(), 0);
            EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
        }
}

// A grid whose x coordinates were all lost (every x 0) makes every element flat: the model's
// geometry pass refuses it, naming the first element, before any tracer is computed, and the
// earlier weights file is kept.
TEST_F(BadInput, FlatGridIsRefusedBeforeAnyWeightIsComputed) {
    model::GeomFile grid;
    const std::string bytes = testsupport::read_file(at("grid.bin"));
    ASSERT_TRUE(model::decode_geom_raw({bytes.begin(), bytes.end()}, grid));
    for (model::GeomNode& n : grid.mesh.nodes) n.x = 0.0;
    drvtest::write_bytes(at("grid.bin").string(), model::encode_geom_raw(grid));
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    const testsupport::RunResult r = run();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const Lines out = drvtest::text_lines(r.out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], " ERROR -- ELEMENT 1 HAS AN AREA THAT IS NOT POSITIVE: 0");
    EXPECT_EQ(out.back(), " STOP in ELGEOM");
    EXPECT_EQ(model_runs(), 1);
    EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
}

// A file the run reads named like one of the files it writes under fixed names is refused
// before the first model run, and the file is left as it was.
TEST_F(BadInput, InputNamedLikeAFileOfTheRunIsRefused) {
    struct Case {
        const char* role;  // which of the four names
        const char* name;
        std::string message;
    } cases[] = {
        {"station", "w0.txt", "STATION FILE WOULD BE REPLACED BY THE INTERMEDIARY FILE w0.txt: w0.txt"},
        {"polygon", "MESSTORVEQ.DAT",
         "POLYGON FILE WOULD BE REPLACED BY THE INTERMEDIARY FILE MESSTORVEQ.DAT: MESSTORVEQ.DAT"},
        {"grid", "w0.brs", "GRID FILE WOULD BE REPLACED BY THE INTERMEDIARY FILE w0.brs: w0.brs"},
        {"grid", "./noDecay5.zqk", "GRID FILE WOULD BE REPLACED BY THE INTERMEDIARY FILE noDecay5.zqk: ./noDecay5.zqk"},
        {"station", "init_weights.OUT",
         "STATION FILE WOULD BE REPLACED BY THE INTERMEDIARY FILE init_weights.OUT: init_weights.OUT"},
    };
    const std::map<std::string, std::string> source = {
        {"station", "sta.txt"}, {"polygon", "poly.txt"}, {"grid", "grid.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string own = testsupport::read_file(at(source.at(c.role)));
        testsupport::write_file(at(c.name), own);
        std::map<std::string, std::string> n = {{"grid", "grid.bin"}, {"station", "sta.txt"}, {"polygon", "poly.txt"}};
        n[c.role] = c.name;
        testsupport::write_file(at("input.txt"),
                                n["grid"] + "\n" + n["station"] + "\n" + n["polygon"] + "\nweights.out\n");
        expect_refused(run(), c.message);
        EXPECT_EQ(model_runs(), 0);
        EXPECT_EQ(testsupport::read_file(at(c.name)), own);
        EXPECT_FALSE(fs::exists(at("weights.out")));
        fs::remove(at(c.name));
    }
}

// A grid coordinate of the long layout (8-byte reals) beyond the range of the model's 4-byte
// reals is refused when the grid is read; an earlier weights file is kept.
TEST_F(BadInput, GridCoordinateBeyondTheModelsRangeIsRefused) {
    model::GeomFile grid;
    const std::string bytes = testsupport::read_file(at("grid.bin"));
    ASSERT_TRUE(model::decode_geom_raw({bytes.begin(), bytes.end()}, grid));
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    struct Case {
        double x, y;
        const char* fault;
    } cases[] = {
        {1e300, 0.0, "X OF NODE 7 OUT OF RANGE: 1E+300"},
        {0.0, -3.5e38, "Y OF NODE 7 OUT OF RANGE: -3.5E+38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        model::GeomFile bad = grid;
        bad.layout = GeomLayout::Long;
        bad.header = model::GeomFile{}.header;
        bad.mesh.nodes[6].x += c.x;
        bad.mesh.nodes[6].y += c.y;
        drvtest::write_bytes(at("bad.bin").string(), model::encode_geom_raw(bad));
        names("weights.out", "bad.bin");
        expect_refused(run(), std::string("DAMAGED GRID FILE bad.bin: ") + c.fault);
        EXPECT_EQ(model_runs(), 0);
        EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
    }
}

// The log behind a file-size limit (the signal ignored, or as a shell leaves it): its write
// fails and the run ends with the message and a failure status, although the report itself was
// a plain refusal.
TEST_F(BadInput, FailedLogWriteFailsTheRun) {
    fs::remove(at("sta.txt"));
    const testsupport::RunResult runs[] = {
        testsupport::run_program(VORDELMAX_BINARY, {"input.txt"}, dir.path(), "", 100),
        finished(start(false, 100)),
    };
    for (const testsupport::RunResult& r : runs) {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err, " ERROR -- WRITE FAILED ON vordelmax.log: File too large\n");
        EXPECT_EQ(fs::file_size(at("vordelmax.log")), 100u);
    }
}

// A polygon with "no data" corners far away holds the nodes it surrounds: every node of the
// grid, as a polygon of ordinary size around the grid does.
TEST_F(BadInput, FarPolygonVerticesFindTheNodesTheySurround) {
    testsupport::write_file(at("poly.txt"),
                            "2\n4\n-1e25 -1e25\n1e25 -1e25\n9.99e37 1e25\n-1e25 1e25\n"
                            "4\n-1e7 -1e7\n1e7 -1e7\n1e7 1e7\n-1e7 1e7\n");
    ASSERT_EQ(run().status, 0);
    const Lines w = drvtest::text_lines(testsupport::read_file(at("weights.out")));
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[3].substr(w[3].size() - 8), "    3323");
    EXPECT_EQ(w[4].substr(w[4].size() - 8), "    3323");
}

// The polygon count is only a claim: tables grow as polygons are read, so a count far beyond
// the file's polygons ends at the file's end (error 24), not in exhausted memory.
TEST_F(BadInput, PolygonCountBeyondTheFileEndsAtTheFilesEnd) {
    const std::string polys = testsupport::read_file(at("poly.txt"));
    for (const char* count : {"2000000", "2147483647"}) {
        SCOPED_TRACE(count);
        testsupport::write_file(at("poly.txt"), count + polys.substr(polys.find('\n')));
        auto r = run();
        EXPECT_EQ(r.status, 24) << r.out << r.err;
        EXPECT_NE(r.err.find("poly.txt"), std::string::npos) << r.err;
        EXPECT_EQ(log().back(), "    NUMBER OF POLYGONS = " + std::string(12 - std::strlen(count), ' ') + count);
        EXPECT_FALSE(fs::exists(at("weights.out")));
    }
}

// A run killed (SIGTERM) as soon as its log shows that the second of eight model runs has begun:
// the log and the console hold every line written up to then, whole, and nothing of an earlier
// run; the earlier weights file is kept byte for byte and no temporary file is left beside it.
TEST_F(BadInput, KilledRunKeepsItsLogAndConsoleAndTheEarlierWeights) {
    // The reference stations repeated to 40: eight model runs, time enough for the kill.
    const Lines stations = drvtest::text_lines(testsupport::read_file(at("sta.txt")));
    ASSERT_GE(stations.size(), 2u);
    std::string sta = "STATIONS FOR TEST      40\n";
    for (int k = 0; k < 40; ++k) sta += stations[1 + std::size_t(k) % (stations.size() - 1)] + "\n";
    testsupport::write_file(at("sta.txt"), sta);
    ASSERT_EQ(wait_for(start()), 0) << testsupport::read_file(at("console.err"));
    const Lines full_log = testsupport::crlf_lines(testsupport::read_file(at("vordelmax.log")));
    const Lines full_console = console_lines(testsupport::read_file(at("console.out")));
    const std::string earlier = testsupport::read_file(at("weights.out"));
    ASSERT_FALSE(earlier.empty());
    // An earlier log, longer than the run's: none of it may remain.
    std::string old_log;
    for (int k = 0; k < 200; ++k) old_log += " A LINE OF AN EARLIER LOG\r\n";
    testsupport::write_file(at("vordelmax.log"), old_log);

    const std::string second = " WEIGHT CALCULATION PROGRAM RUN NUMBER:            2  OF            8\r\n";
    const pid_t pid = start();
    bool seen = false, ended = false;
    int w = 0;
    while (!seen && !ended) {
        seen = testsupport::read_file(at("vordelmax.log")).find(second) != std::string::npos;
        ended = !seen && ::waitpid(pid, &w, WNOHANG) == pid;
        std::this_thread::yield();
    }
    if (seen) ::kill(pid, SIGTERM);
    const int status = ended ? (WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w)) : wait_for(pid);
    ASSERT_TRUE(seen) << "the run ended (status " << status << ") before its log showed the second model run";
    EXPECT_EQ(status, 128 + SIGTERM);

    const Lines log = testsupport::crlf_lines(testsupport::read_file(at("vordelmax.log")));
    const Lines console = console_lines(testsupport::read_file(at("console.out")));
    for (const auto& [what, got, full] : {std::tuple{"log", log, full_log}, {"console", console, full_console}}) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(begins(full, got)) << testing::PrintToString(got);
        EXPECT_LT(got.size(), full.size());
        // Every line up to the second run's header.
        const auto header = std::find(full.begin(), full.end(), second.substr(0, second.size() - 2));
        ASSERT_NE(header, full.end());
        EXPECT_GT(got.size(), std::size_t(header - full.begin()));
    }
    EXPECT_EQ(testsupport::read_file(at("weights.out")), earlier);
    EXPECT_EQ(entries(".weights.out"), Lines{});
}

// A polygon or station file that yields nothing is read as ever and then refused, before any
// model run, with the driver's error report; the earlier weights file is kept.
TEST_F(BadInput, NoPolygonsOrNoStationsAreRefusedBeforeAnyModelRun) {
    const std::string polys = testsupport::read_file(at("poly.txt"));
    const std::string stas = testsupport::read_file(at("sta.txt"));
    const std::string stations = "NO STATIONS IN THE STATION FILE (COUNT IN COLUMNS 20-25): ";
    struct Case {
        const char* what;
        std::string poly, sta;  // the files' contents
        const char* station_file;
        std::string message;
        const char* read_last;  // the log's last line before the report
    } cases[] = {
        {"station count in columns 1-6", polys, "    11" + stas.substr(stas.find('\n')), "sta.txt",
         stations + "sta.txt", " READING STATION LOCATION FILE..."},
        {"the polygon file as station file", polys, stas, "poly.txt", stations + "poly.txt",
         " READING STATION LOCATION FILE..."},
        {"the input file as station file", polys, stas, "input.txt", stations + "input.txt",
         " READING STATION LOCATION FILE..."},
        {"polygon count 0", "0\n", stas, "sta.txt", "NO POLYGONS IN THE POLYGON FILE: poly.txt",
         "    MAXIMUM ALLOWED NODES PER POLYGON =           99"},
        {"polygon count 0 before polygons", "0" + polys.substr(polys.find('\n')), stas, "sta.txt",
         "NO POLYGONS IN THE POLYGON FILE: poly.txt", "    MAXIMUM ALLOWED NODES PER POLYGON =           99"},
    };
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::write_file(at("poly.txt"), c.poly);
        testsupport::write_file(at("sta.txt"), c.sta);
        testsupport::write_file(at("input.txt"),
                                std::string("grid.bin\n") + c.station_file + "\npoly.txt\nweights.out\n");
        expect_refused(run(), c.message);
        const Lines L = log();
        ASSERT_GE(L.size(), 3u);
        EXPECT_EQ(L[L.size() - 3], c.read_last);
        EXPECT_EQ(model_runs(), 0);
        for (const char* f : INTERMEDIARY) EXPECT_FALSE(fs::exists(at(f))) << f;
        EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
    }
}

// A log the run cannot write is reported first, on the console, naming the log and the
// system's reason; nothing else is read or written. Root may write any file, so the file
// without write permission is tried by a child that has given up root's rights.
TEST_F(BadInput, LogThatCannotBeOpenedIsReportedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void()> make;
        bool unprivileged;
        const char* reason;
        std::string kept;  // the log file's content afterwards
    };
    const Case cases[] = {
        {"a directory", [&] { fs::create_directory(at("vordelmax.log")); }, false, "Is a directory", ""},
        {"a link into a missing directory", [&] { fs::create_symlink("missing/vordelmax.log", at("vordelmax.log")); },
         false, "No such file or directory", ""},
        {"a file the user may not write",
         [&] {
             testsupport::write_file(at("vordelmax.log"), "an earlier log\r\n");
             fs::permissions(at("vordelmax.log"),
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         true, "Permission denied", "an earlier log\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(wait_for(start(c.unprivileged)), 1);
        EXPECT_EQ(testsupport::read_file(at("console.out")),
                  std::string(" ********** ERROR **********\n LOG FILE CANNOT BE OPENED: vordelmax.log (") + c.reason +
                      ")\n");
        EXPECT_EQ(testsupport::read_file(at("console.err")), "");
        EXPECT_EQ(testsupport::read_file(at("vordelmax.log")), c.kept);
        EXPECT_EQ(entries("fort."), Lines{});
        EXPECT_FALSE(fs::exists(at("weights.out")));
        fs::remove_all(at("vordelmax.log"));
    }
}

// A directory given as the input, grid, station or polygon file is reported as a directory.
TEST_F(BadInput, DirectoryAsAnInputFileIsReportedAsOne) {
    fs::create_directory(at("adir"));
    struct Case {
        const char* argument;
        std::string names;  // the input file's lines
        std::string message;
    } cases[] = {
        {"adir", "", "INPUT FILE IS A DIRECTORY: adir"},
        {"input.txt", "adir\nsta.txt\npoly.txt\nweights.out\n", "GRID FILE IS A DIRECTORY: adir"},
        {"input.txt", "grid.bin\nadir/\npoly.txt\nweights.out\n", "STATION FILE IS A DIRECTORY: adir/"},
        {"input.txt", "grid.bin\nsta.txt\n./adir\nweights.out\n", "POLYGON FILE IS A DIRECTORY: ./adir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (!c.names.empty()) testsupport::write_file(at("input.txt"), c.names);
        expect_refused(testsupport::run_program(VORDELMAX_BINARY, {c.argument}, dir.path()), c.message);
        EXPECT_EQ(model_runs(), 0);
        EXPECT_FALSE(fs::exists(at("weights.out")));
    }
    EXPECT_TRUE(fs::is_empty(at("adir")));
}

// A polygon of no vertices (a count of 0 or below) would sit at the origin, take that node's
// weights and change the other polygons' through the normalisation: refused, naming it, before
// any model run; the earlier weights file is kept.
TEST_F(BadInput, PolygonWithoutVerticesIsRefusedBeforeAnyModelRun) {
    const std::string polys = testsupport::read_file(at("poly.txt"));
    const int npoly = std::stoi(polys.substr(0, polys.find('\n')));
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    for (const std::string count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        testsupport::write_file(at("poly.txt"),
                                std::to_string(npoly + 1) + polys.substr(polys.find('\n')) + count + "\n1 1\n");
        expect_refused(run(), "POLYGON " + std::to_string(npoly + 1) + " HAS NO VERTICES (VERTEX COUNT " + count + ")");
        EXPECT_EQ(model_runs(), 0);
        for (const char* f : INTERMEDIARY) EXPECT_FALSE(fs::exists(at(f))) << f;
        EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
    }
}

// The log and the weights folder writable but not the directory, where the model's files are
// made: found before the first model run, naming the first of those files and the system's
// reason. Root may write anywhere, so root's run is made by a child without its rights.
TEST_F(BadInput, DirectoryWithoutRoomForTheModelsFilesIsFoundBeforeTheFirstModelRun) {
    fs::create_directory(at("out"));
    fs::permissions(at("out"), fs::perms::all);
    testsupport::write_file(at("out/weights.out"), "an earlier weights file\n");
    testsupport::write_file(at("vordelmax.log"), "");
    for (const char* f : {"out/weights.out", "vordelmax.log"})
        fs::permissions(at(f), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    names("out/weights.out");
    const bool root = ::geteuid() == 0;
    if (!root) {
        // The console files are made first: a file that exists can be written there.
        for (const char* f : {"console.in", "console.out", "console.err"}) testsupport::write_file(at(f), "");
        fs::permissions(dir.path(), fs::perms(0555));
    }
    const pid_t pid = start(root);
    const int status = wait_for(pid);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_EQ(status, 1) << testsupport::read_file(at("console.err"));
    const std::string message = "INTERMEDIARY FILE CANNOT BE CREATED: w0.txt (Permission denied)";
    EXPECT_EQ(drvtest::error_message(drvtest::text_lines(testsupport::read_file(at("console.out")))), message);
    EXPECT_EQ(drvtest::error_message(log()), message);
    EXPECT_EQ(model_runs(), 0);
    for (const char* f : INTERMEDIARY) EXPECT_FALSE(fs::exists(at(f))) << f;
    EXPECT_EQ(testsupport::read_file(at("out/weights.out")), "an earlier weights file\n");
}

// A run without room for the files it opens (a shell's ulimit -n, from few files up to the
// first number with which the run ends well) ends where an open fails, with the error
// termination naming the system's reason, the channel and the file, and status 29: never
// "FILE NOT FOUND" for a file that is there (the grid) or one that the run makes.
TEST_F(BadInput, TooFewOpenFilesEndTheRunNamingTheReason) {
    if (testsupport::sanitized())
        GTEST_SKIP() << "the sanitizers' run-time needs files of its own (it reads memory through a pipe)";
    static const std::regex report(R"re(I/O ERROR 29: Too many open files, CHANNEL [0-9]+, FILE "([^"]+)"\n)re");
    std::set<std::string> named;
    int files = 4;
    for (; files <= 32; ++files) {
        SCOPED_TRACE("ulimit -n " + std::to_string(files));
        const testsupport::RunResult r = testsupport::run_program(
            "/bin/sh", {"-c", "ulimit -n " + std::to_string(files) + "; exec \"$0\" input.txt", VORDELMAX_BINARY},
            dir.path());
        if (r.status == 0) break;
        if (r.status == 127) continue;  // too few for the program to load its libraries
        EXPECT_EQ(r.status, 29) << r.out;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(r.err, m, report)) << r.err;
        if (m.size() == 2) named.insert(m[1]);
    }
    EXPECT_LE(files, 32) << "the run never ended well";
    EXPECT_TRUE(named.contains("grid.bin")) << testing::PrintToString(named);
    EXPECT_TRUE(named.contains("noDecay5.zqk")) << testing::PrintToString(named);
}

// The input, grid, station or polygon file given as a device or a pipe (or a link to one) is
// refused as one that is not a regular file, not as a missing file, before any model run; an
// earlier weights file is kept and the pipe is left as it was.
TEST_F(BadInput, DeviceOrPipeAsAnInputFileIsRefusedAsNoRegularFile) {
    ASSERT_EQ(::mkfifo(at("afifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", at("null.lnk"));
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    struct Case {
        const char* argument;
        std::string names;  // the input file's lines
        std::string message;
    } cases[] = {
        {"afifo", "", "INPUT FILE IS NOT A REGULAR FILE: afifo"},
        {"input.txt", "afifo\nsta.txt\npoly.txt\nweights.out\n", "GRID FILE IS NOT A REGULAR FILE: afifo"},
        {"input.txt", "null.lnk\nsta.txt\npoly.txt\nweights.out\n", "GRID FILE IS NOT A REGULAR FILE: null.lnk"},
        {"input.txt", "grid.bin\n./afifo\npoly.txt\nweights.out\n", "STATION FILE IS NOT A REGULAR FILE: ./afifo"},
        {"input.txt", "grid.bin\nsta.txt\n/dev/null\nweights.out\n", "POLYGON FILE IS NOT A REGULAR FILE: /dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        if (!c.names.empty()) testsupport::write_file(at("input.txt"), c.names);
        expect_refused(testsupport::run_program(VORDELMAX_BINARY, {c.argument}, dir.path()), c.message);
        EXPECT_EQ(model_runs(), 0);
        EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
    }
    EXPECT_TRUE(fs::is_fifo(at("afifo")));
}

// The model's working files are the program's own, written for the model and read back: one
// left in the folder as a pipe, a link to one (or to a device) or a directory would lose what is written
// or never end a read. The run ends before the first model call naming it, the earlier
// weights file kept and the thing left as it was.
TEST_F(BadInput, ModelsWorkingFileThatIsNoRegularFileEndsTheRunBeforeTheFirstModelCall) {
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    struct Kind {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::function<bool(const fs::path&)> kept;
        std::string reason;  // after the name in the message
    } kinds[] = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }, ""},
        {"link to a pipe",
         [](const fs::path& p) {
             ASSERT_EQ(::mkfifo((p.string() + ".fifo").c_str(), 0644), 0);
             fs::create_symlink(p.filename().string() + ".fifo", p);
         },
         [](const fs::path& p) { return fs::is_symlink(p) && fs::is_fifo(p); }, ""},
        {"directory", [](const fs::path& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }, " (Is a directory)"},
    };
    for (const Kind& k : kinds) {
        for (const char* name : INTERMEDIARY) {
            SCOPED_TRACE(std::string(k.what) + " as " + name);
            k.make(at(name));
            expect_refused(run(), k.reason.empty()
                                      ? "INTERMEDIARY FILE IS NOT A REGULAR FILE: " + std::string(name)
                                      : "INTERMEDIARY FILE CANNOT BE CREATED: " + std::string(name) + k.reason);
            EXPECT_EQ(model_runs(), 0);
            EXPECT_TRUE(k.kept(at(name)));
            for (const char* other : INTERMEDIARY) {
                if (std::string(other) == name) continue;
                EXPECT_FALSE(fs::exists(fs::symlink_status(at(other)))) << other;
            }
            EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
            fs::remove(at(name));
            fs::remove(at(std::string(name) + ".fifo"));
        }
    }
}

// A grid, station, polygon or input file whose reads fail (a link to the process's own memory,
// whose every read at offset 0 fails with EIO) ends the run with error 24 naming the system's
// reason, the channel and the file, not as an end of file; the earlier weights file is kept.
TEST_F(BadInput, InputFileWhoseReadsFailEndsTheRunWithTheReason) {
    fs::create_symlink("/proc/self/mem", at("mem.lnk"));
    testsupport::write_file(at("weights.out"), "an earlier weights file\n");
    struct Case {
        const char* argument;
        std::string names;  // the input file's lines
    } cases[] = {
        {"mem.lnk", ""},
        {"input.txt", "mem.lnk\nsta.txt\npoly.txt\nweights.out\n"},
        {"input.txt", "grid.bin\nmem.lnk\npoly.txt\nweights.out\n"},
        {"input.txt", "grid.bin\nsta.txt\nmem.lnk\nweights.out\n"},
    };
    static const std::regex report(R"re(I/O ERROR 24: Input/output error, CHANNEL [0-9]+, FILE "mem.lnk"\n)re");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        if (!c.names.empty()) testsupport::write_file(at("input.txt"), c.names);
        const testsupport::RunResult r = testsupport::run_program(VORDELMAX_BINARY, {c.argument}, dir.path());
        EXPECT_EQ(r.status, 24) << r.out;
        EXPECT_TRUE(std::regex_match(r.err, report)) << r.err;
        EXPECT_EQ(model_runs(), 0);
        EXPECT_EQ(testsupport::read_file(at("weights.out")), "an earlier weights file\n");
    }
}
