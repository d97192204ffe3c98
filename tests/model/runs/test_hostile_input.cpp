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

    static ConstituentFile tracer() { return conservative_tracer(); }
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

namespace {

// Control cards inserted in front of the first step's "ENDSTEP".
void first_step_cards(std::vector<std::string>& c, const std::vector<std::string>& cards) {
    c.insert(std::find(c.begin(), c.end(), "ENDSTEP"), cards.begin(), cards.end());
}

// A cohesive sediment constituent with a bed of three layers (top layer 1 mm thick, its
// thickness given as `top`).
ConstituentFile sediment(const char* top = ".001") {
    ConstituentFile f;
    f.types = {12};
    f.pass = {-1};
    f.global = {card("CSS1", {"1", "2.E-5"}),
                card("CSS2", {"0.", "0."}),
                card("CSS3", {"3", ".1", "1000.", "1100.", top, "2650.", ".00005"}),
                card("CSSL", {"1", ".2", "1100."}),
                card("CSSL", {"2", ".4", "1200."}),
                card("CSSL", {"3", ".6", "1300."})};
    return f;
}

// A temperature constituent (the heat budget reads the met file).
ConstituentFile temperature() {
    ConstituentFile f;
    f.types = {11};
    f.pass = {1};
    return f;
}

// A met file of one record whose cloud cover field holds `cloud`.
std::vector<std::string> met_file(const std::string& cloud) {
    std::string record = card("MET", {"0.", cloud, "15.", "12.", "1013.", "3.", "0.", "12."});
    record.replace(4, 4, "   1");
    return {"air over the basin", card("ET", {"1"}), card("EV", {"2.E-6", "1.E-6"}), record, "ENDDATA"};
}

// Cards that name a node, line or element the mesh does not have, bed layers of negative
// thickness, and fields that are no number in the met file or the inflow data set: each
// refused where it is read, naming the card and number or the file, with a failure status in
// 1..127, and no results record holds a value that is not a number.
TEST_F(HostileInput, CardsBeyondTheMeshBedsOfNegativeThicknessAndFieldsOfNoNumberAreRefused) {
    struct Case {
        const char* name;
        ConstituentFile (*constituents)();
        void (*cards)(std::vector<std::string>&);  // damage of the control deck
        std::vector<std::string> files;            // file-control lines beyond the usual four
        const char* data_name;                     // a further input file (nullptr: none)
        std::vector<std::string> data;             // its lines
        int status;
        std::string console_tail;  // the end of the console output ("" when only the message)
        std::string message;       // the stop's message
    };
    const std::string past = " OUT OF RANGE:          22\n STOP in INPUTD\n";
    const std::string far = " OUT OF RANGE:        5000\n STOP in INPUTD\n";
    const std::string met_error = "I/O ERROR 64: INPUT CONVERSION ERROR, CHANNEL 4, FILE \"air.met\"";
    const std::string pelo_error = "I/O ERROR 64: INPUT CONVERSION ERROR, CHANNEL 121, FILE \"pelo.dat\"";
    const Case cases[] = {
        // The 2 x 2 basin has 21 nodes and 4 elements.
        {"NL node 5000",
         tracer,
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("NL", {"5000", "1.", "1."})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- NL CARD: NODE NUMBER" + far,
         ""},
        {"NL node -22",
         tracer,
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("NL", {"-22", "1.", "1."})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- NL CARD: NODE NUMBER" + past,
         ""},
        {"NLQ node 22",
         tracer,
         [](std::vector<std::string>& c) { first_step_cards(c, {card("NLQ", {"22"})}); },
         {},
         nullptr,
         {},
         1,
         " ERROR -- NLQ CARD: NODE NUMBER" + past,
         ""},
        {"BN node -22",
         tracer,
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("BN", {"-22", "1."})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- BN CARD: NODE NUMBER" + past,
         ""},
        {"BN node 5000",
         tracer,
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("BN", {"5000", "1."})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- BN CARD: NODE NUMBER" + far,
         ""},
        {"BNQ node 22",
         tracer,
         [](std::vector<std::string>& c) { first_step_cards(c, {card("BNQ", {"22"})}); },
         {},
         nullptr,
         {},
         1,
         " ERROR -- BNQ CARD: NODE NUMBER" + past,
         ""},
        {"SN node 22",
         tracer,
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("SN", {"22", "100."})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- SN CARD: NODE NUMBER OUT OF RANGE:          22\n STOP in BCS\n",
         ""},
        {"DL element 5",
         tracer,
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("DL", {"5", "1", "0", "0.", "1."})});
         },
         {},
         nullptr,
         {},
         7976 % 256,
         " Element No. =     5\n STOP in INPUTD \n",
         "7976"},
        {"CBL thickness -0.5",
         [] { return sediment(); },
         [](std::vector<std::string>& c) {
             c.insert(line(c, "IV"), {card("CB", {"1", "0"}), card("CBD", {"1", "1", "0."}),
                                      card("CBL", {"1", ".3", ".0001", "1500.", "-.5"})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- CBL CARD: THICKNESS OUT OF RANGE: -0.5000000    \n STOP in BED\n",
         ""},
        {"CSS3 top layer -0.001",
         [] { return sediment("-.001"); },
         [](std::vector<std::string>& c) {
             c.insert(line(c, "IV"), {card("CB", {"1", "0"}), card("CBD", {"1", "0", "0."})});
         },
         {},
         nullptr,
         {},
         1,
         " ERROR -- SEDIMENT LINE 3: THICKNESS OF TOP LAYER OUT OF RANGE: -1.0000000E-03\n STOP in SPROP\n",
         ""},
        {"met record letter", temperature, nullptr, {"METFIL  air.met"}, "air.met", met_file("x"), 64, "", met_error},
        {"met record NaN", temperature, nullptr, {"METFIL  air.met"}, "air.met", met_file("NaN"), 64, "", met_error},
        {"met record Inf", temperature, nullptr, {"METFIL  air.met"}, "air.met", met_file("Inf"), 64, "", met_error},
        {"inflow flow letter",
         tracer,
         nullptr,
         {"INPELO  pelo.dat"},
         "pelo.dat",
         {card("DL", {"1", "0", "2", "a", "3."})},
         64,
         "",
         pelo_error},
        {"inflow concentration NaN",
         tracer,
         nullptr,
         {"INPELO  pelo.dat"},
         "pelo.dat",
         {card("DL", {"1", "0", "2", ".5", "NaN"})},
         64,
         "",
         pelo_error},
        {"inflow concentration -Inf",
         tracer,
         nullptr,
         {"INPELO  pelo.dat"},
         "pelo.dat",
         {card("DL", {"1", "0", "2", ".5", "-Inf"})},
         64,
         "",
         pelo_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> block(BASE, BASE + 4);
        block.insert(block.end(), c.files.begin(), c.files.end());
        std::vector<std::string> deck_lines = with_block(block);
        if (c.cards) c.cards(deck_lines);
        write_files(constituent_lines(c.constituents()), deck_lines);
        if (c.data_name != nullptr) testsupport::write_file(at(c.data_name), testsupport::crlf_text(c.data));
        fs::remove(at("w0.brs"));
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, c.status);
        EXPECT_GE(o.status, 1);
        EXPECT_LE(o.status, 127);
        EXPECT_EQ(o.message, c.message);
        const std::string out = console.str();
        EXPECT_TRUE(out.ends_with(c.console_tail)) << out;
        expect_finite_results();
    }
}

}  // namespace

namespace {

// A restart file written on a mesh of more nodes, or for more constituents than the run can
// carry, is refused with the two counts; a run whose velocity input appends a temperature
// restarts from its own file, which holds that temperature too.
TEST_F(HostileInput, RestartFromAnotherMeshOrRunIsRefused) {
    // Velocities and a temperature on the IV card: the velocity input appends the temperature.
    const auto warm = [](std::vector<std::string>& c) {
        *line(c, "IV") = card("IV", {"0", ".01", "0.", "0.", "2.", "0.", "15."});
    };
    std::vector<std::string> block(BASE, BASE + 4);
    block.push_back("OUTBNRSTsaved.rst");
    std::vector<std::string> deck_lines = with_block(block);
    warm(deck_lines);
    write_files(constituent_lines(tracer()), deck_lines);
    ASSERT_FALSE(run().stopped) << console.str();
    const std::string saved = bytes("saved.rst");
    ASSERT_GE(saved.size(), 12u);
    int32_t counts[2];
    std::memcpy(counts, saved.data() + 4, 8);
    ASSERT_EQ(counts[0], 21);  // the nodes of the 2 x 2 basin
    ASSERT_EQ(counts[1], 2);   // the tracer and the appended temperature

    struct Case {
        int32_t nodes, constituents;
        std::string error;  // "" when the restart is taken
    } cases[] = {
        {21, 2, ""},
        {22, 2, "RESTART FILE HOLDS 22 NODES, THE MESH 21"},
        {5000, 1, "RESTART FILE HOLDS 5000 NODES, THE MESH 21"},
        // The tracer, and the temperature and salinity the velocity input may append.
        {21, 4, "RESTART FILE HOLDS 4 CONSTITUENTS, THE RUN AT MOST 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + std::to_string(c.constituents) + " constituents");
        std::string damaged = saved;
        const int32_t head[2] = {c.nodes, c.constituents};
        std::memcpy(damaged.data() + 4, head, 8);
        // Room for every value the counts announce, so that only the counts are wrong.
        damaged.resize(std::max(damaged.size(), 12u + 16u * std::size_t(c.nodes) * std::size_t(c.constituents)));
        testsupport::write_file(at("restart.rst"), damaged);
        std::vector<std::string> b(BASE, BASE + 4);
        b.push_back("INBNRST restart.rst");
        std::vector<std::string> restart_deck = with_block(b);
        warm(restart_deck);
        restart_deck.erase(line(restart_deck, "IC"));  // the restart takes the place of the IC card
        write_files(constituent_lines(tracer()), restart_deck);
        fs::remove(at("w0.brs"));
        console.str("");
        const Outcome o = run();
        if (c.error.empty()) {
            EXPECT_FALSE(o.stopped) << console.str();
            continue;
        }
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        const std::string tail = " ERROR -- " + c.error + "\n STOP in GETINIT\n";
        const std::string out = console.str();
        EXPECT_TRUE(out.ends_with(tail)) << out;
        EXPECT_FALSE(fs::exists(at("w0.brs")) && fs::file_size(at("w0.brs")) > 0);
    }
}

// An inactive element (material code -1 or 0) of a plane mesh takes no part in the run: the
// results are those of the same mesh without the element, byte for byte, a curved one too, and
// one left from editing whose node numbers lie beyond the node tables, below 0, or name nodes
// of the active elements in other places (node 9, mid-side node of element 1, as its mid-side
// node between nodes 4 and 7). A held node at one end of a row of three elements feeds the
// others by diffusion.
TEST_F(HostileInput, InactiveElementsOfAPlaneMeshTakeNoPartInTheRun) {
    ControlDeck d = deck();
    d.steps = {1.0, 1.0, 1.0};
    std::vector<std::string> deck_lines = with_block({BASE, BASE + 4}, d);
    first_step_cards(deck_lines, {card("BN", {"-1", "2."})});
    write_files(constituent_lines(tracer()), deck_lines);
    const auto results_of = [&](const Mesh& m) {
        write_grid(m);
        console.str("");
        const Outcome o = run();
        EXPECT_FALSE(o.stopped) << console.str();
        expect_finite_results();
        return bytes("w0.brs");
    };
    struct Case {
        const char* name;
        std::size_t element;  // the inactive one (0-based)
        bool curved;          // its far side bent out (a mid-side node of its own moved)
        bool stale;           // its node numbers left from editing
    } cases[] = {{"last", 2, false, false},
                 {"middle", 1, false, false},
                 {"last curved", 2, true, false},
                 {"middle stale", 1, false, true}};
    for (const Case& c : cases)
        for (int32_t code : {-1, 0}) {
            SCOPED_TRACE(std::string(c.name) + " element, code " + std::to_string(code));
            Mesh with = quad_basin(3, 1, 10.0, 10.0);
            if (c.curved) with.nodes[std::size_t(with.elements[c.element].nop[3] - 1)].x += 2.0;
            if (c.stale) with.elements[c.element].nop = {7, 200000, 1, -7, 300000, 3, 4, 9};
            Mesh without = with;
            with.elements[c.element].imat = code;
            without.elements.erase(without.elements.begin() + long(c.element));
            const std::string inactive = results_of(with);
            ASSERT_FALSE(inactive.empty());
            EXPECT_TRUE(inactive == results_of(without));
        }
    // The held value spreads: the active run differs.
    Mesh all = quad_basin(3, 1, 10.0, 10.0);
    const std::string active = results_of(all);
    all.elements[2].imat = -1;
    EXPECT_FALSE(active == results_of(all));
}

}  // namespace
