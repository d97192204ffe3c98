// Damaged decks as a hostile but realistic user writes them, run in-process: an output named as
// one of the run's inputs or as a directory, outputs behind a file-size limit, and values that
// do not fit their field or are never meaningful. Each run must stop with its message and a
// failure status, leave every input as it was and write no value that is not a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/platform.hpp"
#include "model/runs/model_run_fixture.hpp"

namespace {

using namespace modelrun;
namespace fs = std::filesystem;

class HostileInput : public ModelRunTest {
protected:
    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(quad_basin(2, 2, 10.0, 10.0));
    }

    static ConstituentFile tracer() {
        ConstituentFile f;
        f.types = {1};
        f.pass = {1};
        f.global = {card("ARBCON1A", {"con1", "0"}), card("ARBCON1B", {"1.", "1."})};
        f.element = {card("ARBCON1", {"0.", "0."})};
        return f;
    }
    static ControlDeck deck() {
        ControlDeck d;
        d.ic = {0.5};
        d.steps = {1.0, 1.0};
        return d;
    }
    // The control deck with its file-control block replaced by `block`.
    static std::vector<std::string> with_block(std::vector<std::string> block, const ControlDeck& d = deck()) {
        std::vector<std::string> c = control_lines(d);
        const auto end = std::find(c.begin(), c.end(), "ENDFIL");
        c.erase(c.begin(), end);
        c.insert(c.begin(), block.begin(), block.end());
        return c;
    }
    static std::vector<std::string>::iterator line(std::vector<std::string>& c, const std::string& prefix) {
        return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    fs::path at(const std::string& f) const { return dir.path() / f; }
    std::string bytes(const std::string& f) const { return testsupport::read_file(at(f)); }

    // Every value of every results record is a number.
    void expect_finite_results() {
        if (!fs::exists(at("w0.brs"))) return;
        for (const Record& r : results()) {
            EXPECT_TRUE(std::isfinite(r.time));
            for (const auto& a : r.values)
                for (float v : a) EXPECT_TRUE(std::isfinite(v)) << "record at " << r.time;
        }
    }
};

constexpr const char* BASE[] = {"ZQKFIL  wq.zqk", "OUTFIL  wq.out", "INBNGEO grid.bin", "OUTBNRESw0.brs"};

// An output named as a file the run reads, by any spelling or link, is refused before any file
// of the block is opened, with the line keyword in front of or behind the input's line; every
// input is byte for byte as it was and no output was created.
TEST_F(HostileInput, OutputNamedAsAnInputIsRefusedInEitherCardOrder) {
    write_files(constituent_lines(tracer()), with_block({BASE, BASE + 4}));
    fs::create_directory(at("sub"));
    fs::create_symlink("grid.bin", at("link.bin"));
    fs::copy_file(at("wq.zqk"), at("MESSTORVEQ.DAT"));
    struct Case {
        std::string line;     // the file-control line that replaces its keyword's line
        std::string message;  // after " ERROR -- "
    } cases[] = {
        {"OUTBNRESgrid.bin", "OUTPUT FILE grid.bin (OUTBNRES) WOULD REPLACE THE INPUT FILE grid.bin (INBNGEO)"},
        {"OUTBNRESsub/../w0.txt",
         "OUTPUT FILE sub/../w0.txt (OUTBNRES) WOULD REPLACE THE INPUT FILE w0.txt (CONTROL FILE)"},
        {"OUTBNRES./wq.zqk", "OUTPUT FILE ./wq.zqk (OUTBNRES) WOULD REPLACE THE INPUT FILE wq.zqk (ZQKFIL)"},
        {"OUTFIL  wq.zqk", "OUTPUT FILE wq.zqk (OUTFIL) WOULD REPLACE THE INPUT FILE wq.zqk (ZQKFIL)"},
        {"OUTFIL  w0.txt", "OUTPUT FILE w0.txt (OUTFIL) WOULD REPLACE THE INPUT FILE w0.txt (CONTROL FILE)"},
        {"OUTFIL  link.bin", "OUTPUT FILE link.bin (OUTFIL) WOULD REPLACE THE INPUT FILE grid.bin (INBNGEO)"},
        {"OUTBNRSTlink.bin", "OUTPUT FILE link.bin (OUTBNRST) WOULD REPLACE THE INPUT FILE grid.bin (INBNGEO)"},
        {"OUTBNRSTw0.txt", "OUTPUT FILE w0.txt (OUTBNRST) WOULD REPLACE THE INPUT FILE w0.txt (CONTROL FILE)"},
        {"OUTRST  wq.zqk", "OUTPUT FILE wq.zqk (OUTRST) WOULD REPLACE THE INPUT FILE wq.zqk (ZQKFIL)"},
        // The echo file has a fixed name: an input of that name would be overwritten by it.
        {"ZQKFIL  MESSTORVEQ.DAT",
         "OUTPUT FILE MESSTORVEQ.DAT (ECHO FILE) WOULD REPLACE THE INPUT FILE MESSTORVEQ.DAT (ZQKFIL)"},
    };
    const char* inputs[] = {"w0.txt", "wq.zqk", "grid.bin", "MESSTORVEQ.DAT"};
    for (const Case& c : cases)
        for (bool first : {true, false}) {
            SCOPED_TRACE(c.line + (first ? ", first" : ", last"));
            std::vector<std::string> block;
            const std::string key = c.line.substr(0, 8);
            for (const char* b : BASE)
                if (std::string(b).substr(0, 8) != key) block.push_back(b);
            block.insert(first ? block.begin() : block.end(), c.line);
            write_files(constituent_lines(tracer()), with_block(block));
            std::vector<std::string> before;
            for (const char* f : inputs) before.push_back(bytes(f));
            fs::remove(at("wq.out"));
            fs::remove(at("w0.brs"));
            console.str("");
            const Outcome o = run();
            EXPECT_TRUE(o.stopped);
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(console.str(), " ERROR -- " + c.message + "\n STOP in FILE\n");
            for (std::size_t i = 0; i < std::size(inputs); ++i) EXPECT_EQ(bytes(inputs[i]), before[i]) << inputs[i];
            EXPECT_FALSE(fs::exists(at("wq.out")));
            EXPECT_FALSE(fs::exists(at("w0.brs")));
        }
}

// An output named as a directory is refused, the directory and what it holds intact; the
// same run with ordinary names then runs.
TEST_F(HostileInput, OutputNamedAsADirectoryIsRefused) {
    fs::create_directory(at("adir"));
    testsupport::write_file(at("adir/kept.txt"), "kept\n");
    for (const std::string& l :
         {std::string("OUTBNRESadir"), std::string("OUTFIL  adir/"), std::string("OUTBNRSTadir")}) {
        SCOPED_TRACE(l);
        std::vector<std::string> block;
        for (const char* b : BASE)
            if (std::string(b).substr(0, 8) != l.substr(0, 8)) block.push_back(b);
        block.push_back(l);
        write_files(constituent_lines(tracer()), with_block(block));
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(console.str(), " ERROR -- OUTPUT FILE " + l.substr(8) + " (" +
                                     std::string(io::trim_right(l.substr(0, 8))) + ") IS A DIRECTORY\n STOP in FILE\n");
        EXPECT_TRUE(fs::is_directory(at("adir")));
        EXPECT_EQ(bytes("adir/kept.txt"), "kept\n");
    }
    EXPECT_EQ(run_ok(tracer(), deck()).size(), 2u);
}

// An earlier, longer results file is emptied when the file is opened (in place: a second name
// of the file, a hard link, sees the new content), not removed and made anew.
TEST_F(HostileInput, ResultsFileIsEmptiedInPlace) {
    testsupport::write_file(at("w0.brs"), std::string(100000, 'x'));
    fs::create_hard_link(at("w0.brs"), at("other-name.brs"));
    const std::vector<Record> r = run_ok(tracer(), deck());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(bytes("other-name.brs"), bytes("w0.brs"));
    EXPECT_EQ(fs::file_size(at("w0.brs")), 2u * (16u + 4u * uint64_t(r[0].np)));
}

// The listing and the results file behind a file-size limit (the signal ignored): the first
// failed write ends the run with the message naming the file and a failure status.
TEST_F(HostileInput, FailedWritesOfListingAndResultsStopTheRun) {
    // 40 steps with the listing of one step only: on 2 x 2 elements the listing is the larger
    // file, on 10 x 10 the results file. The limit lies between the two sizes of a run
    // without one, so that only the larger file meets it.
    struct Case {
        int elements;
        const char* file;
    } cases[] = {{2, "wq.out"}, {10, "w0.brs"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        write_grid(quad_basin(k.elements, k.elements, 10.0, 10.0));
        ControlDeck d = deck();
        d.steps = std::vector<double>(40, 1.0);
        std::vector<std::string> c = with_block({BASE, BASE + 4}, d);
        *line(c, "C3") = card("C3", {"3", "0", "40", "1000", "0", "0", "1"});
        write_files(constituent_lines(tracer()), c);
        ASSERT_FALSE(run().stopped) << console.str();
        const uintmax_t big = fs::file_size(at(k.file));
        const uintmax_t other = fs::file_size(at(std::string(k.file) == "wq.out" ? "w0.brs" : "wq.out"));
        ASSERT_LT(other, big);
        const uintmax_t limit = (big + other) / 2;
        Outcome o;
        {
            testsupport::FileSizeLimit limited((long long)limit);
            o = run();
        }
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.message, std::string(" ERROR -- WRITE FAILED ON ") + k.file + ": File too large");
        EXPECT_EQ(fs::file_size(at(k.file)), limit);
    }
}

// Values that do not fit their field or are never meaningful: each refused where it is read,
// with its message and a failure status, and no results record holds a value that is not a
// number.
TEST_F(HostileInput, ValuesThatDoNotFitOrMeanNothingAreRefused) {
    struct Case {
        const char* name;
        void (*grid)(Mesh&);                       // damage of the grid (nullptr: none)
        void (*cards)(std::vector<std::string>&);  // damage of the control deck
        int status;
        std::string console_tail;  // the end of the console output ("" when only the message)
        std::string message;       // the stop's message
    };
    const Case cases[] = {
        {"coordinate 1e300", [](Mesh& m) { m.nodes[2].x = 1e300; }, nullptr, 1,
         " ERROR -- GEOMETRY FILE: X OF NODE 3 OUT OF RANGE:  1.000000000000000E+300\n STOP in GETGEOMS\n", ""},
        {"x scale 1e38", nullptr,
         [](std::vector<std::string>& c) {
             *line(c, "C2") = card("C2", {"0.", "1.E38", "1.", "1.", "1.", "1.", "1."});
         },
         1, " ERROR -- C2 CARD: X-SCALE FACTOR 1E+38 PUTS NODE 2 OUT OF RANGE: 5E+38\n STOP in GETGEO\n", ""},
        {"IC 1.E39", nullptr,
         [](std::vector<std::string>& c) {
             *line(c, "IC") = card("IC", {"0", "1.E39"});
         },
         64, "", "I/O ERROR 64: VALUE OUT OF RANGE OF ITS VARIABLE: 1.E39, IC CARD"},
        {"all nodes at one point",
         [](Mesh& m) {
             for (Node& n : m.nodes) n.x = n.y = 0.0;
         },
         nullptr, 1, " ERROR -- ELEMENT 1 HAS AN AREA THAT IS NOT POSITIVE: 0\n STOP in ELGEOM\n", ""},
        {"LD2 of 8 layers without LD2A", nullptr,
         [](std::vector<std::string>& c) {
             *line(c, "C1") = card("C1", {"1", "0", "-1", "0", "0", "-1", "2", "0", "1"});
             c.insert(line(c, "ENDGEO"), card("LD2", {"1", "8", ".1", ".1", ".1", ".1", ".1", ".1", ".1"}));
         },
         1, " ERROR -- LD2 CARD OF NODE 1: 8 LAYERS WITHOUT AN LD2A CARD\n STOP in GETGEO\n", ""},
        {"DT -1", nullptr, [](std::vector<std::string>& c) { *line(c, "DT") = card("DT", {"-1."}); }, 1,
         " ERROR -- DT CARD: NEGATIVE TIME STEP: -1\n STOP in FILCON\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = quad_basin(2, 2, 10.0, 10.0);
        if (c.grid) c.grid(mesh);
        write_grid(mesh);
        std::vector<std::string> deck_lines = with_block({BASE, BASE + 4});
        if (c.cards) c.cards(deck_lines);
        write_files(constituent_lines(tracer()), deck_lines);
        fs::remove(at("w0.brs"));
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.message, c.message);
        const std::string out = console.str();
        if (!c.console_tail.empty()) {
            ASSERT_GE(out.size(), c.console_tail.size()) << out;
            EXPECT_EQ(out.substr(out.size() - c.console_tail.size()), c.console_tail);
        }
        expect_finite_results();
    }
}

// A restart file whose time is not a number, or lies beyond the days the clock counts, is
// refused before the time is converted.
TEST_F(HostileInput, RestartTimeThatIsNoNumberOrOffTheClockIsRefused) {
    std::vector<std::string> block(BASE, BASE + 4);
    block.push_back("OUTBNRSTsaved.rst");
    write_files(constituent_lines(tracer()), with_block(block));
    ASSERT_FALSE(run().stopped) << console.str();
    const std::string saved = bytes("saved.rst");
    ASSERT_GE(saved.size(), 12u);
    struct Case {
        float time;
        const char* shown;
    } cases[] = {{std::nanf(""), "NaN"}, {1.0e12f, "1.0000000E+12"}, {-HUGE_VALF, "-Infinity"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::string damaged = saved;
        std::memcpy(damaged.data(), &c.time, 4);
        testsupport::write_file(at("restart.rst"), damaged);
        std::vector<std::string> b(BASE, BASE + 4);
        b.push_back("INBNRST restart.rst");
        write_files(constituent_lines(tracer()), with_block(b));
        fs::remove(at("w0.brs"));
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        const std::string tail =
            " ERROR -- RESTART FILE: TIME OUT OF RANGE:" + std::string(15 - std::strlen(c.shown), ' ') + c.shown +
            "\n STOP in GETINIT\n";
        const std::string out = console.str();
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        EXPECT_EQ(bytes("restart.rst"), damaged);
        expect_finite_results();
    }
}

}  // namespace

namespace {

// Stops whose reason the listing holds also name their routine on the console.
TEST_F(HostileInput, StopsNameTheirRoutineOnTheConsole) {
    struct Case {
        const char* name;
        void (*cards)(std::vector<std::string>&);
        std::string console_tail;
    } cases[] = {
        {"fewer IV cards than nodes",
         [](std::vector<std::string>& c) {
             *line(c, "IV") = card("IV", {"1", "0.", "0.", "0.", "2."});
         },
         " ERROR LINE IV NOT FOUND\n STOP in GETVEL\n"},
        {"no LD1 card",
         [](std::vector<std::string>& c) {
             *line(c, "C1") = card("C1", {"1", "0", "-1", "0", "0", "1", "2", "0", "1"});
         },
         " ERROR -- NO LD1 LINES IN DATA SET\n STOP in GETGEO\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> deck_lines = with_block({BASE, BASE + 4});
        c.cards(deck_lines);
        write_files(constituent_lines(tracer()), deck_lines);
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        const std::string out = console.str();
        ASSERT_GE(out.size(), c.console_tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - c.console_tail.size()), c.console_tail);
    }
}

}  // namespace
