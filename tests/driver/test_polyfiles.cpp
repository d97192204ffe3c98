// The polygon file and station file readers, with their messages and limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "driver/polyfiles.hpp"
#include "driver_fixtures.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"

namespace {

// Feeds small hand-made files to the polygon and station readers and compares the values read, the
// console and the log. The base class supplies the scratch folder and the log on channel LOG,
// which log_lines reads back. A Console object captures what a reader prints, and outcome_of turns
// a reader that ends the run into a status the test can check. The last test runs the whole
// program instead, to show where in its sequence the station limit takes effect.
struct Readers : drvtest::LoggedDir {
    Readers() : LoggedDir("polyfiles") {}
};

// Builds a polygon file with one polygon for each vertex count. Vertex v lies at (v.5, -v), so a
// value read back tells which vertex it came from: the third is "3.5, -3".
std::string polygon_file(const std::vector<int>& counts) {
    std::string s = std::to_string(counts.size()) + "\n";
    for (int nv : counts) {
        s += std::to_string(nv) + "  polygon\n";
        for (int v = 1; v <= nv; ++v) s += std::to_string(v) + ".5, " + std::to_string(-v) + "\n";
    }
    return s;
}

}  // namespace

TEST_F(Readers, PolygonFileIgnoresWhatFollowsTheValuesOfALine) {
    // The lines mix blanks and commas as separators, plain and exponent numbers, and trailing
    // numbers or words. Just the first value of a count line and the first two of a vertex line
    // may count.
    testsupport::write_file("poly.txt",
                            "2  polygons\n"
                            "3 first\n"
                            "0.0 0.0 1\n"
                            "10.5,0 2 elevation\n"
                            "10 10.25 3\n"
                            "4\n"
                            "-1 -1\n"
                            "1e3 -1\n"
                            "1000 1.5E2\n"
                            "-1 150\n");
    drvtest::Console console;
    driver::Polygons poly;
    // The name is passed padded to 60 characters, so the reader has to open the file without the
    // trailing blanks.
    driver::read_polygon_file(io::fixed("poly.txt", 60), poly, LOG);
    ASSERT_EQ(poly.NPOLY, 2);
    EXPECT_EQ(poly.NV, (std::vector<int32_t>{3, 4}));
    // Polygons are numbered from 1 here, while the vectors returned hold the vertices from index
    // 0.
    EXPECT_EQ(poly.xs(1), (std::vector<double>{0.0, 10.5, 10.0}));
    EXPECT_EQ(poly.ys(1), (std::vector<double>{0.0, 0.0, 10.25}));
    EXPECT_EQ(poly.xs(2), (std::vector<double>{-1, 1000, 1000, -1}));
    EXPECT_EQ(poly.ys(2), (std::vector<double>{-1, -1, 150, 150}));
    const std::vector<std::string> lines = {"    NUMBER OF POLYGONS =            2",
                                            "    MAXIMUM NODES PER POLYGON =            4",
                                            "    MAXIMUM ALLOWED NODES PER POLYGON =           99"};
    EXPECT_EQ(console.lines(), lines);
    EXPECT_EQ(log_lines(), lines);
    // The reader must release its channel when it is done, not leave the file open for its caller.
    EXPECT_FALSE(io::is_open(driver::POLYGON_CHANNEL));
}

TEST_F(Readers, NinetyNineVerticesAreAcceptedAndAHundredStopTheRun) {
    testsupport::write_file("poly.txt", polygon_file({3, 99}));
    driver::Polygons poly;
    {
        drvtest::Console console;
        // The accepted file logs to first.log on channel 8, so that run.log holds nothing but the
        // lines of the refused file compared below.
        io::open(8, "first.log", io::Status::Unknown, io::Form::Text);
        driver::read_polygon_file("poly.txt", poly, 8);
    }
    // Polygon 2, vertex 99, both counted from 1: the last vertex allowed, at (99.5, -99) by the
    // rule of polygon_file.
    EXPECT_EQ(poly.PX(2, 99), 99.5);
    EXPECT_EQ(poly.PY(2, 99), -99.0);

    // The oversized polygon comes first and a small one follows, so the limit applies to the
    // largest count and not to the last one read.
    testsupport::write_file("poly.txt", polygon_file({100, 4}));
    drvtest::Console console;
    const testsupport::Outcome s = testsupport::outcome_of([&] { driver::read_polygon_file("poly.txt", poly, LOG); });
    EXPECT_EQ(s.status, 1);
    // The counts are reported before the error, so the user sees the maximum found beside the
    // maximum allowed.
    const std::vector<std::string> lines = {
        "    NUMBER OF POLYGONS =            2", "    MAXIMUM NODES PER POLYGON =          100",
        "    MAXIMUM ALLOWED NODES PER POLYGON =           99", " ********** ERROR **********",
        " A POLYGON HAS MORE THAN 99 VERTICES: 100"};
    EXPECT_EQ(console.lines(), lines);
    EXPECT_EQ(testsupport::crlf_lines(testsupport::read_file("run.log")), lines);
}

TEST_F(Readers, PolygonFileEndingEarlyOrHoldingTextEndsTheRun) {
    // Two polygons are announced but only the first is there, so the reader meets the end of the
    // file where the second count should be. That ends the run with status 24, a word in place of
    // a number with 59; status 1 goes with the reader's own error messages.
    testsupport::write_file("poly.txt", "2\n3\n0 0\n1 0\n1 1\n");
    drvtest::Console console;
    driver::Polygons poly;
    EXPECT_EQ(testsupport::outcome_of([&] { driver::read_polygon_file("poly.txt", poly, LOG); }).status, 24);
    testsupport::write_file("poly2.txt", "1\n3\n0 zero\n");
    EXPECT_EQ(testsupport::outcome_of([&] { driver::read_polygon_file("poly2.txt", poly, LOG); }).status, 59);
}

TEST_F(Readers, PolygonWithoutVerticesIsRefusedNamingIt) {
    for (const std::string count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        // The first polygon is good, so the message has to name polygon 2. Vertex lines follow the
        // bad count, which shows that the count itself is refused and not a file that ends early.
        testsupport::write_file("poly.txt", "2\n3\n0 0\n1 0\n1 1\n" + count + "\n0 0\n1 0\n1 1\n");
        drvtest::Console console;
        driver::Polygons poly;
        const testsupport::Outcome s = testsupport::outcome_of([&] { driver::read_polygon_file("poly.txt", poly, 8); });
        EXPECT_EQ(s.status, 1);
        // The line with the maximum number of nodes is absent: the run ends at the bad count,
        // before the maximum is reported.
        const std::vector<std::string> lines = {"    NUMBER OF POLYGONS =            2", " ********** ERROR **********",
                                                " POLYGON 2 HAS NO VERTICES (VERTEX COUNT " + count + ")"};
        EXPECT_EQ(console.lines(), lines);
    }
}

// Station records after the last one counted are not read; how many is said in a warning.
TEST_F(Readers, StationRecordsAfterTheCountedOnesAreWarnedAbout) {
    std::string records;
    for (int k = 1; k <= 12; ++k)
        records += std::to_string(k) + " " + std::to_string(100 * k) + " 50 S" + std::to_string(k) + "\n";
    // In the first case the title takes 24 columns, so "12" stands in columns 25 and 26 and the
    // reader sees only the 1: one station read, 11 left over. In the second, 10 of 12 are read and
    // 2 remain. In the third, blank lines and a lone word after the last record do not count as
    // records, so there is no warning.
    struct Case {
        const char* what;
        std::string file;
        int32_t read;
        std::string_view last;  // the last station read
        std::vector<std::string> warning;
    } cases[] = {
        {"a count one column too far right",
         "ESTUARY STATIONS        12\n" + records,
         1,
         "S1",
         {"    ********** WARNING **********",
          "     11 STATION RECORDS AFTER THE 1 COUNTED (COLUMNS 20-25) WERE NOT READ"}},
        {"a count too small",
         std::string(19, ' ') + "    10\n" + records,
         10,
         "S10",
         {"    ********** WARNING **********",
          "     2 STATION RECORDS AFTER THE 10 COUNTED (COLUMNS 20-25) WERE NOT READ"}},
        {"every record counted, then blank lines and a note",
         std::string(19, ' ') + "    12\n" + records + "\n\nEND\n",
         12,
         "S12",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::write_file("sta.txt", c.file);
        // Replace gives every case an empty log, so the lines of the case before cannot show up in
        // the comparison.
        io::open(8, "case.log", io::Status::Replace, io::Form::Text);
        drvtest::Console console;
        driver::Stations sta;
        driver::read_station_file("sta.txt", sta, 8);
        // Closed before the log is read back from disk, so that its lines are complete there.
        io::close(8);
        EXPECT_EQ(sta.NSTA, c.read);
        // Names are held padded with blanks to 50 characters, hence the trimming before the
        // comparison.
        EXPECT_EQ(io::trim_right(sta.SNAME.back()), c.last);
        EXPECT_EQ(console.lines(), c.warning);
        EXPECT_EQ(testsupport::crlf_lines(testsupport::read_file("case.log")), c.warning);
    }
}

TEST_F(Readers, StationFileTakesItsCountFromColumns20To25) {
    // The title has 17 characters and 7 blanks, which puts the 3 in column 25. A record is a
    // number, x, y and a name; the numbers 100, 101 and 7 show that the first value does not
    // decide a station's place. The name ends at the first blank, so "ST02 more text" gives ST02.
    testsupport::write_file("sta.txt",
                            "STATIONS FOR TEST       3  count in columns 20-25\n"
                            "100 57.50 863.72 STATION_LONGNAME1\n"
                            "101,4441.04,263.96,ST02 more text\n"
                            "7 -5 1e2 X\n");
    driver::Stations sta;
    driver::read_station_file(io::fixed("sta.txt", 60), sta, LOG);
    ASSERT_EQ(sta.NSTA, 3);
    EXPECT_EQ(sta.SX, (std::vector<double>{57.50, 4441.04, -5}));
    EXPECT_EQ(sta.SY, (std::vector<double>{863.72, 263.96, 100}));
    EXPECT_EQ(sta.SNAME[0], io::fixed("STATION_LONGNAME1", 50));
    EXPECT_EQ(sta.SNAME[1], io::fixed("ST02", 50));
    EXPECT_EQ(sta.SNAME[2], io::fixed("X", 50));
    EXPECT_FALSE(io::is_open(driver::STATION_CHANNEL));
    // A file whose count matches its records leaves nothing in the log.
    EXPECT_TRUE(log_lines().empty());

    // A count typed in columns 1-6 is not seen: no stations.
    testsupport::write_file("sta0.txt", "     3\n1 0 0 A\n");
    // The same object still holds three stations from the read above, so this also checks that a
    // new read clears the old ones.
    driver::read_station_file("sta0.txt", sta, LOG);
    EXPECT_EQ(sta.NSTA, 0);
    EXPECT_TRUE(sta.SX.empty());

    // A name longer than 50 characters keeps its first 50.
    testsupport::write_file("sta1.txt", std::string(19, ' ') + "     1\n1 0 0 " + std::string(60, 'n') + "\n");
    driver::read_station_file("sta1.txt", sta, LOG);
    EXPECT_EQ(sta.SNAME[0], std::string(50, 'n'));
}

// The count stands in character columns 20-25: a tab in the title is one column, whatever tab
// stop an editor shows it at.
TEST_F(Readers, ATabInTheStationTitleIsOneColumn) {
    // In the first title 6 + 1 + 8 characters and 8 blanks make 23 columns, so "12" fills columns
    // 24 and 25. In the last, 1 + 8 + 11 make 20, the six-column count starts in column 21 and the
    // reader gets only its 1.
    struct Case {
        std::string title;
        int32_t count;
    } cases[] = {
        {"ESTUAR\tSTATIONS" + std::string(8, ' ') + "12", 12},
        {"\t\t\t" + std::string(16, ' ') + "    12", 12},
        {"STATIONS\t" + std::string(10, ' ') + "    12\tnote", 12},
        {"\tSTATIONS" + std::string(11, ' ') + "    12", 1},  // the count a column too far right
    };
    std::string records;
    for (int k = 1; k <= 12; ++k)
        records += std::to_string(k) + " " + std::to_string(10 * k) + " 5 S" + std::to_string(k) + "\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::write_file("sta.txt", c.title + "\n" + records);
        drvtest::Console console;
        driver::Stations sta;
        driver::read_station_file("sta.txt", sta, LOG);
        EXPECT_EQ(sta.NSTA, c.count);
    }
}

TEST_F(Readers, MoreThan99StationsAreRefusedBeforeAnyRecordIsRead) {
    // Without records, a reader that went on to read them would meet the end of the file; getting
    // the limit message instead shows that the count is checked first.
    testsupport::write_file("sta.txt", std::string(19, ' ') + "   100\n");  // no records at all
    drvtest::Console console;
    driver::Stations sta;
    const testsupport::Outcome s = testsupport::outcome_of([&] { driver::read_station_file("sta.txt", sta, LOG); });
    EXPECT_EQ(s.status, 1);
    const std::vector<std::string> lines = {" ********** ERROR **********",
                                            " TOO MANY STATIONS: 100 (AT MOST 99 ALLOWED)"};
    EXPECT_EQ(console.lines(), lines);
    EXPECT_EQ(testsupport::crlf_lines(testsupport::read_file("run.log")), lines);

    // The other side of the limit: 99 stations with all their records are read, the last of them
    // at index 98.
    std::string ok = std::string(19, ' ') + "    99\n";
    for (int k = 1; k <= 99; ++k) ok += std::to_string(k) + " " + std::to_string(k) + " 0 S" + std::to_string(k) + "\n";
    testsupport::write_file("sta99.txt", ok);
    driver::read_station_file("sta99.txt", sta, 8);
    EXPECT_EQ(sta.NSTA, 99);
    EXPECT_EQ(sta.SX[98], 99.0);
}

// The station limit as a user meets it: the program refuses a hundredth station right after
// reading the station file, before any model input is written or the model runs.
TEST(StationLimit, AHundredStationsEndTheProgramBeforeAnyModelRun) {
    testsupport::ScratchDir dir("stationlimit");
    const auto at = [&](const char* name) { return dir.path() / name; };
    drvtest::write_bytes(
        at("grid.bin"), model::encode_geom_raw(drvtest::grid(model::GeomLayout::Long, {0, 10, 10, 0}, {0, 0, 10, 10})));
    // The polygon encloses the 10 by 10 grid with a margin of 1, so the inputs apart from the
    // station file are ordinary ones.
    testsupport::write_file(at("poly.txt"), "1\n4\n-1 -1\n11 -1\n11 11\n-1 11\n");
    // Here all hundred records are present and the count ends in column 25, so the limit is the
    // only reason to stop.
    std::string sta = "STATIONS" + std::string(11, ' ') + "   100\n";
    for (int k = 1; k <= 100; ++k) sta += std::to_string(k) + " 5 5 S" + std::to_string(k) + "\n";
    testsupport::write_file(at("sta.txt"), sta);
    // One file name per line: grid, stations, polygons, weights. They are relative, so the program
    // is started in the scratch folder.
    testsupport::write_file(at("input.txt"), "grid.bin\nsta.txt\npoly.txt\nweights.csv\n");

    const auto r = testsupport::run_program(VORDELMAX_BINARY, {"input.txt"}, dir.path());
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::vector<std::string> report = {" ********** ERROR **********",
                                             " TOO MANY STATIONS: 100 (AT MOST 99 ALLOWED)"};
    std::vector<std::string> out;
    std::istringstream console(r.out);
    for (std::string l; std::getline(console, l);) out.push_back(l);
    // Needed before stepping back three lines from the end, which would be invalid on a shorter
    // output.
    ASSERT_GE(out.size(), 3u);
    // The error has to follow directly on the message about reading the station file, with nothing
    // printed between or after.
    EXPECT_EQ(std::vector<std::string>(out.end() - 3, out.end()),
              (std::vector<std::string>{" READING STATION LOCATION FILE...", report[0], report[1]}));
    const auto log = testsupport::crlf_lines(testsupport::read_file(at("vordelmax.log")));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), report);
    // The model input files, the results and the weights must all be absent, so the program
    // stopped before any of these steps.
    for (const char* file : {"w0.txt", "noDecay5.zqk", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "weights.csv"})
        EXPECT_FALSE(std::filesystem::exists(at(file))) << file;
}
