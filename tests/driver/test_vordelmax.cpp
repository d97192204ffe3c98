// The program as a user meets it: run in a scratch directory with an input-file argument or
// answering the four prompts; missing files; the log line by line; the clean-up at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driver_fixtures.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Lines of the console output, each ended by LF.
Lines split(const std::string& text) {
    Lines out;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find('\n', p);
        if (e == std::string::npos) {
            ADD_FAILURE() << "last line without line end: " << text.substr(p);
            break;
        }
        out.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

std::string pad60(const std::string& s) { return s + std::string(60 - s.size(), ' '); }

const Lines BANNER = {" **PROGRAM FOR GENERATING POLYGON WEIGHTING VALUES GIVEN STATION LOCATIONS**",
                      " **IN THE VELMAR-OSTREN DELTA**", "  "};
const Lines LOG_TITLE = {" .LOG FILE FOR TALU STATION WEIGHTS PROGRAM", "  "};

Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Every line of `want` appears in `got`, in this order.
void expect_in_order(const Lines& got, const Lines& want) {
    std::size_t i = 0;
    for (const std::string& w : want) {
        while (i < got.size() && got[i] != w) ++i;
        ASSERT_LT(i, got.size()) << "missing or out of order: \"" << w << '"';
        ++i;
    }
}

struct Driver : ::testing::Test {
    testsupport::ScratchDir dir{"vordelmax"};
    fs::path at(const std::string& f) const { return dir.path() / f; }
    testsupport::RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return testsupport::run_program(VORDELMAX_BINARY, args, dir.path(), input);
    }
    std::string log() const { return testsupport::read_file(at("vordelmax.log")); }
    // The grid and polygons of a reference case, and a station file with its first station
    // alone: a run that goes through every step with one model run.
    void one_station_case() {
        const fs::path src = testsupport::data_path("reference/mixed");
        fs::copy_file(src / "grid.bin", at("grid.bin"));
        fs::copy_file(src / "poly.txt", at("poly.txt"));
        const Lines stations = drvtest::text_lines(testsupport::read_file(src / "sta.txt"));
        ASSERT_GE(stations.size(), 2u);
        testsupport::write_file(at("sta.txt"), "STATIONS FOR TEST       1\n" + stations[1] + "\n");
    }
};

TEST_F(Driver, MissingFilesGiveTheErrorReportAndAFailureStatus) {
    testsupport::write_file(at("present.bin"), "x");
    struct C {
        std::string names;    // the input file's four lines
        Lines shown;          // the names as the console shows them
        std::string message;  // the error report's message line
        Lines log_names;      // the file-name lines the log holds by then
    } cases[] = {
        {"g.bin\nsta.txt\npoly.txt\nw.out\n",
         {"g.bin", "sta.txt", "poly.txt", "w.out"},
         "MISSING GRID FILE: g.bin",
         {" GRID FILE: " + pad60("g.bin")}},
        {"present.bin\ns.txt\np.txt\nw.out\n",
         {"present.bin", "s.txt", "p.txt", "w.out"},
         "MISSING STATION FILE: s.txt",
         {" GRID FILE: " + pad60("present.bin"), " STATION FILE: s.txt"}},
        // A name ends at its first blank or comma; the rest of its line is ignored.
        {"present.bin present.bin\npresent.bin,x\np.txt\nw.out\n",
         {"present.bin", "present.bin", "p.txt", "w.out"},
         "MISSING POLYGON FILE p.txt",
         {" GRID FILE: " + pad60("present.bin"), " STATION FILE: present.bin", " POLYGON FILE: p.txt"}},
    };
    for (const C& c : cases) {
        testsupport::write_file(at("input.txt"), c.names);
        auto r = run({"input.txt"});
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(split(r.out),
                  concat({BANNER,
                          {" READING DATA FROM INPUT FILE: input.txt", " GRID FILE: " + c.shown[0],
                           " STATION FILE: " + c.shown[1], " POLYGON FILE: " + c.shown[2],
                           " WEIGHTS FILE: " + c.shown[3], " ********** ERROR **********", " " + c.message}}));
        EXPECT_EQ(testsupport::crlf_lines(log()),
                  concat({LOG_TITLE, c.log_names, {" ********** ERROR **********", " " + c.message}}));
        for (const char* f : {"w0.txt", "noDecay5.zqk", "w.out"}) EXPECT_FALSE(fs::exists(at(f))) << f;
    }
}

TEST_F(Driver, MissingInputFile) {
    auto r = run({"nothing.txt", "ignored"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(split(r.out), concat({BANNER, {" ********** ERROR **********", " INPUT FILE NOT FOUND: nothing.txt"}}));
    EXPECT_EQ(testsupport::crlf_lines(log()),
              concat({LOG_TITLE, {" ********** ERROR **********", " INPUT FILE NOT FOUND: nothing.txt"}}));
}

// A name longer than the 60 characters a file name holds is refused, not cut to another name
// (the file of the cut name exists, so a cut would go unnoticed): on the command line, in the
// input file, at a prompt. 60 characters are taken.
TEST_F(Driver, NamesOver60CharactersAreRefused) {
    const std::string name60(60, 'g'), name61(61, 'g');
    testsupport::write_file(at(name60), "x");
    const std::string refused = "FILE NAME LONGER THAN 60 CHARACTERS: " + name61;
    struct Case {
        const char* where;
        std::vector<std::string> args;
        std::string input_file, console;
    };
    const Case cases[] = {
        {"command line", {name61}, "", ""},
        {"input file, grid", {"input.txt"}, name61 + "\ns\np\nw\n", ""},
        {"input file, weights", {"input.txt"}, "a\nb\nc\n" + name61 + "\n", ""},
        {"prompt", {}, "", name61 + "\n"},
    };
    testsupport::write_file(at(name61), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        testsupport::write_file(at("input.txt"), c.input_file);
        auto r = run(c.args, c.console);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(drvtest::error_message(split(r.out)), refused);
        EXPECT_EQ(drvtest::error_message(testsupport::crlf_lines(log())), refused);
    }
    testsupport::write_file(at("input.txt"), name60 + "\ns\np\nw\n");
    const Lines out = split(run({"input.txt"}).out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), " MISSING STATION FILE: s");
}

TEST_F(Driver, ShortInputFileEndsTheRunWithError24) {
    testsupport::write_file(at("input.txt"), "grid.bin\nsta.txt\n");
    auto r = run({"input.txt"});
    EXPECT_EQ(r.status, 24);
    EXPECT_NE(r.err.find("24"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("input.txt"), std::string::npos) << r.err;
}

TEST_F(Driver, WholeRunWithInputFileLogsEveryStepAndCleansUp) {
    one_station_case();
    testsupport::write_file(at("input.txt"), "grid.bin\nsta.txt\npoly.txt\nweights.out\n");
    // Files of an earlier run are deleted at the end.
    for (const char* f : {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "noDecay5.zqk"})
        testsupport::write_file(at(f), "old");
    testsupport::write_file(at("vordelmax.log"), "an older and much longer log that must not survive\r\n");
    auto r = run({"input.txt"}, "anything typed is not read\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* f : {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "noDecay5.zqk"})
        EXPECT_FALSE(fs::exists(at(f))) << f;
    EXPECT_TRUE(fs::exists(at("weights.out")));

    const Lines want_steps = {"  ",
                              " READING GRID FILE...",
                              "    NODES IN GRID =         3323",
                              "  ",
                              " READING POLYGON FILE...",
                              " READING STATION LOCATION FILE...",
                              " CALCULATING POLYGON CENTROIDS...",
                              " CALCULATING CLOSEST GRID POINTS TO POLYGON CENTROIDS...",
                              " CALCULATING CLOSEST GRID POINT TO STATION POINTS",
                              " FINDING STATION POLYGON INDICES...",
                              " LOCATING GRID POINTS WITHIN EACH POLYGON...",
                              "  ",
                              " WEIGHT CALCULATION PROGRAM RUN NUMBER:            1  OF            1",
                              "  ",
                              " GENERATING INPUT FILES...",
                              " CALCULATING WEIGHTS...",
                              " READING OUTPUT FILES...",
                              " STORING RESULTANT WEIGHTS...",
                              "  ",
                              " WRITING FINAL WEIGHTS TO FILE weights.out...",
                              "  ",
                              " DELETING INTERMEDIARY FILES...",
                              "  "};
    // The run ends with its time in whole seconds (F6.2) and the normal end.
    const std::regex took(R"( PROGRAM TOOK [ \d]{3}\.00 SEC)");
    const auto expect_end = [&](const Lines& lines) {
        ASSERT_GE(lines.size(), 3u);
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 3], took)) << lines[lines.size() - 3];
        EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"  ", " PROGRAM EXITED NORMALLY"}));
    };

    Lines L = testsupport::crlf_lines(log());
    ASSERT_GE(L.size(), 6u);
    EXPECT_EQ(Lines(L.begin(), L.begin() + 6), concat({LOG_TITLE,
                                                       {" GRID FILE: " + pad60("grid.bin"), " STATION FILE: sta.txt",
                                                        " POLYGON FILE: poly.txt", " WEIGHTS FILE: weights.out"}}));
    expect_in_order(Lines(L.begin() + 6, L.end()), want_steps);
    expect_end(L);
    EXPECT_EQ(L[6], "  ");
    EXPECT_EQ(L[7], " READING GRID FILE...");
    EXPECT_EQ(L[8], want_steps[2]);

    Lines out = split(r.out);
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 8),
              concat({BANNER,
                      {" READING DATA FROM INPUT FILE: input.txt", " GRID FILE: grid.bin", " STATION FILE: sta.txt",
                       " POLYGON FILE: poly.txt", " WEIGHTS FILE: weights.out"}}));
    expect_in_order(Lines(out.begin() + 8, out.end()), want_steps);
    expect_end(out);
}

TEST_F(Driver, WithoutArgumentAsksFourQuestions) {
    one_station_case();
    auto r = run({}, "grid.bin\nsta.txt extra words\n\npoly.txt\nweights.out\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Lines out = split(r.out);
    ASSERT_GE(out.size(), 12u);
    // The first prompt has no blank line before it, the other three have.
    EXPECT_EQ(Lines(out.begin(), out.begin() + 12),
              concat({BANNER,
                      {" PLEASE ENTER GRID FILE NAME:", "  ", " PLEASE ENTER STATION FILE NAME:", "  ",
                       " PLEASE ENTER POLYGON FILE NAME:", "  ",
                       " PLEASE ENTER WEIGHTS FILE NAME (TO BE CREATED):", "  ", " READING GRID FILE..."}}));
    Lines L = testsupport::crlf_lines(log());
    ASSERT_GE(L.size(), 6u);
    EXPECT_EQ(Lines(L.begin(), L.begin() + 6), concat({LOG_TITLE,
                                                       {" GRID FILE: " + pad60("grid.bin"), " STATION FILE: sta.txt",
                                                        " POLYGON FILE: poly.txt", " WEIGHTS FILE: weights.out"}}));
    EXPECT_EQ(L.back(), " PROGRAM EXITED NORMALLY");

    // A missing file named at a prompt: the prompts stop there.
    r = run({}, "grid.bin\nnone.txt\n");
    EXPECT_EQ(r.status, 1);
    out = split(r.out);
    EXPECT_EQ(Lines(out.begin() + 3, out.end()),
              (Lines{" PLEASE ENTER GRID FILE NAME:", "  ", " PLEASE ENTER STATION FILE NAME:",
                     " ********** ERROR **********", " MISSING STATION FILE: none.txt"}));
    // The console running out before a name is given ends the run with error 24.
    r = run({}, "grid.bin\n");
    EXPECT_EQ(r.status, 24);
}

TEST_F(Driver, SevenStationsMakeTwoModelRuns) {
    const fs::path src = testsupport::data_path("reference/triangles");
    for (const char* f : {"grid.bin", "sta.txt", "poly.txt", "input.txt"}) fs::copy_file(src / f, at(f));
    auto r = run({"input.txt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Lines L = testsupport::crlf_lines(log());
    auto from = std::find(L.begin(), L.end(), " LOCATING GRID POINTS WITHIN EACH POLYGON...");
    ASSERT_NE(from, L.end());
    Lines want = {" LOCATING GRID POINTS WITHIN EACH POLYGON..."};
    for (int run = 1; run <= 2; ++run) {
        Lines one = {"  ",
                     " WEIGHT CALCULATION PROGRAM RUN NUMBER:            " + std::to_string(run) + "  OF            2",
                     "  ",
                     " GENERATING INPUT FILES...",
                     " CALCULATING WEIGHTS...",
                     " READING OUTPUT FILES...",
                     " STORING RESULTANT WEIGHTS..."};
        want.insert(want.end(), one.begin(), one.end());
    }
    // Between the steps the model and the readers may add their own lines; the run loop's
    // lines come in this order and the run ends as every run does.
    expect_in_order(Lines(from, L.end()), want);
    EXPECT_EQ(std::count_if(L.begin(), L.end(),
                            [](const std::string& l) { return l.find("RUN NUMBER:") != std::string::npos; }),
              2);
    EXPECT_EQ(L.back(), " PROGRAM EXITED NORMALLY");
    for (const char* f : {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "noDecay5.zqk"})
        EXPECT_FALSE(fs::exists(at(f))) << f;
}

// The example's station file with a tab in its title, the count's digits in the same character
// columns (24-25): the count is read in character columns, so the run reads every station and
// writes the same weights file, byte for byte.
TEST_F(Driver, ATabInTheExamplesStationTitleGivesTheSameWeights) {
    const fs::path example = fs::path(VORDELMAX_SOURCE_DIR) / "examples/estuary";
    for (const char* f : {"grid.bin", "sta.txt", "poly.txt", "input.txt"}) fs::copy_file(example / f, at(f));
    const std::string stations = testsupport::read_file(at("sta.txt"));
    const std::string title = "ESTUARY STATIONS       12";
    ASSERT_EQ(stations.rfind(title + "\n", 0), 0u);
    ASSERT_EQ(run({"input.txt"}).status, 0);
    const std::string plain = testsupport::read_file(at("weights.csv"));
    fs::remove(at("weights.csv"));

    testsupport::write_file(at("sta.txt"), "ESTUAR\tSTATIONS        12" + stations.substr(title.size()));
    const auto r = run({"input.txt"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(testsupport::read_file(at("weights.csv")), plain);
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
}

}  // namespace
