// The results reader: first step of "w0.brs", header probe, limits, pause and stops.
#include <gtest/gtest.h>

#include "driver/read_torveqfile.hpp"
#include "driver_fixtures.hpp"
#include "io/binary.hpp"
#include "io/platform.hpp"

namespace {

// Value of constituent k at node n in the files written here.
float value(int n, int k) { return float(n) + 0.001f * float(k); }

// Builds one step: a 16-byte head, then np four-byte values for each constituent, 16 + 4 * 100 * 5
// = 2016 bytes for 100 nodes and 5 constituents. The count in the head is separate from the number
// of columns written, so a test can make the two disagree.
std::vector<uint8_t> results(int32_t count, int32_t np, int32_t nq_written, const std::string& header = "") {
    io::ByteWriter w;
    if (!header.empty()) w.text(header);
    w.r4(12.5f).i4(count).i4(np).i4(2024);
    for (int k = 1; k <= nq_written; ++k)
        for (int n = 1; n <= np; ++n) w.r4(value(n, k));
    return w.bytes();
}

// A 1000-byte header with the constituent count in columns 66-70 and names from column 301.
std::string header(const std::string& magic, int nq) {
    std::string h(1000, ' ');
    h.replace(0, magic.size(), magic);
    // Two five-character fields and the terminating zero.
    char counts[11];
    std::snprintf(counts, sizeof counts, "%5d%5d", 7, nq);
    // Offset 60 is column 61, so the 7 fills columns 61-65 and nq columns 66-70. Each replacement
    // has the length of what it replaces, which keeps the header at 1000 bytes and the step right
    // behind it.
    h.replace(60, 10, counts);
    h.replace(300, 20, io::fixed("TRACER1   mg/l", 20));
    h.replace(320, 20, io::fixed("SALT      ppt", 20));
    return h;
}

// The tests write and read by bare file name, so SetUp enters the scratch directory first.
// TearDown closes the channels, so one left open by a failed read does not reach the next test.
struct ResultsReader : ::testing::Test {
    testsupport::ScratchDir dir{"results"};
    driver::Results res;
    void SetUp() override { dir.enter(); }
    void TearDown() override { io::close_all(); }
    // Nodes from and to are both included and count from 1. Exact comparison is right here because
    // value() also produced the floats in the file.
    void expect_column(int k, int from, int to, bool zero) {
        for (int n = from; n <= to; ++n) EXPECT_EQ(res.CRES(n, k), zero ? 0.0f : value(n, k)) << n << "," << k;
    }
};

}  // namespace

TEST_F(ResultsReader, StationWeightsFileFillsEveryNodeAndTracer) {
    const auto bytes = results(5, 100, 5);
    ASSERT_EQ(bytes.size(), 2016u);
    drvtest::write_bytes("w0.brs", bytes);
    driver::read_torveqfile(res);
    EXPECT_EQ(res.NQ, 5);
    EXPECT_EQ(res.NPR, 100);
    ASSERT_EQ(res.CRES.rows(), 100);
    ASSERT_EQ(res.CRES.cols(), 5);
    for (int k = 1; k <= 5; ++k) expect_column(k, 1, 100, false);
    EXPECT_FALSE(io::is_open(driver::RESULTS_READ_CHANNEL));
    EXPECT_EQ(driver::FILESIZE("w0.brs"), 2016);
    EXPECT_EQ(driver::FILESIZE("nothing.here"), 0);
}

TEST_F(ResultsReader, SmallFilesHaveNoHeaderAndLaterStepsAreNotRead) {
    // 10 nodes: 216 bytes, shorter than a header; a second step follows.
    auto bytes = results(5, 10, 5);
    auto second = results(5, 10, 5);
    // Four 0xff bytes make a NaN, which equals nothing, so any value taken from the second step
    // would fail expect_column.
    for (auto& b : second) b = 0xff;
    bytes.insert(bytes.end(), second.begin(), second.end());
    drvtest::write_bytes("w0.brs", bytes);
    driver::read_torveqfile(res);
    EXPECT_EQ(res.NPR, 10);
    for (int k = 1; k <= 5; ++k) expect_column(k, 1, 10, false);
}

TEST_F(ResultsReader, HeaderGivesTheConstituentCountInAnyCase) {
    // The three share only the letters "zum", in differing case.
    for (const char* magic : {"ZUMGEN", "zum", "Zum results"}) {
        SCOPED_TRACE(magic);
        // The step head's count word (9) is not used when a header is present.
        auto bytes = results(9, 60, 3, header(magic, 3));
        drvtest::write_bytes("w0.brs", bytes);
        driver::read_torveqfile(res);
        EXPECT_EQ(res.NQ, 3);
        EXPECT_EQ(res.NPR, 60);
        for (int k = 1; k <= 3; ++k) expect_column(k, 1, 60, false);
    }
}

TEST_F(ResultsReader, FileEndingInAColumnLeavesTheRestZeroAndASecondCallReplacesTheTable) {
    auto bytes = results(5, 100, 5);
    // 978 bytes: the head, 240 whole values and half of another. The 240 fill columns 1 and 2 and
    // nodes 1-40 of column 3; the cut value of node 41 must come out as zero, not as a partial
    // number.
    bytes.resize(16 + 4 * (100 * 2 + 40) + 2);  // into the third column, mid-value
    drvtest::write_bytes("w0.brs", bytes);
    driver::read_torveqfile(res);
    expect_column(1, 1, 100, false);
    expect_column(2, 1, 100, false);
    expect_column(3, 1, 40, false);
    expect_column(3, 41, 100, true);
    expect_column(4, 1, 100, true);
    expect_column(5, 1, 100, true);

    // The same shape again, ending sooner: nothing of the first file is left behind.
    bytes.resize(16 + 4 * 30);
    // 136 bytes, so only nodes 1-30 of column 1 have values. The head still announces 100 nodes
    // and 5 constituents.
    drvtest::write_bytes("w0.brs", bytes);
    driver::read_torveqfile(res);
    expect_column(1, 1, 30, false);
    expect_column(1, 31, 100, true);
    expect_column(2, 1, 100, true);
    expect_column(3, 1, 100, true);

    // A smaller shape must shrink the table too, not just overwrite its first cells.
    drvtest::write_bytes("w0.brs", results(2, 7, 2));
    driver::read_torveqfile(res);
    EXPECT_EQ(res.CRES.rows(), 7);
    EXPECT_EQ(res.CRES.cols(), 2);
    expect_column(2, 1, 7, false);
}

TEST_F(ResultsReader, LimitsStopWith11AfterThePause) {
    struct Case {
        int32_t nq, np;
        bool stops;
    };
    // Both sides of each limit: 12 constituents and 100000 nodes are still accepted, one more of
    // either stops, and so does a negative count.
    for (const Case& c :
         {Case{12, 10, false}, Case{13, 10, true}, Case{5, 100000, false}, Case{5, 100001, true}, Case{-1, 10, true}}) {
        SCOPED_TRACE(testing::Message() << c.nq << " " << c.np);
        io::ByteWriter w;
        // Only the head is written. An accepted case thus finds no values and returns a table of
        // zeros, which is enough to test the limits without large files.
        w.r4(0.0f).i4(c.nq).i4(c.np).i4(0);
        drvtest::write_bytes("w0.brs", w.bytes());
        // The pause asks again after a typed line and ends at an empty one. If the empty line did
        // not end it, "after" would bring a third prompt and the line count below would be wrong.
        drvtest::Console console("ls -l\n\nafter\n");
        if (!c.stops) {
            driver::read_torveqfile(res);
            EXPECT_EQ(res.CRES.cols(), c.nq);
            expect_column(c.nq, 1, 3, true);
            continue;
        }
        // outcome_of turns the stop into a status that can be compared, so the test goes on to the
        // console and the channel.
        const testsupport::Outcome s = testsupport::outcome_of([&] { driver::read_torveqfile(res); });
        EXPECT_EQ(s.status, 11);
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 3u);  // the message, then the prompt twice: a typed line, an empty one
        EXPECT_EQ(lines[0], " Number of allowable constituents or nodes exceeded");
        EXPECT_EQ(lines[1], lines[2]);
        EXPECT_FALSE(io::is_open(driver::RESULTS_READ_CHANNEL));
    }
}

TEST_F(ResultsReader, MissingEmptyOrHeadlessFileStopsWith9AfterThePause) {
    testsupport::write_file("empty.brs", "");
    testsupport::write_file("short.brs", std::string(15, '\0'));
    // A full header followed by 10 bytes, too few for the 16-byte step head. The file above it is
    // one byte short of a head without any header.
    testsupport::write_file("hdr.brs", header("ZUMGEN", 5) + std::string(10, '\0'));
    // "w0.brs" is not written in this test and stands for the missing file.
    for (const char* name : {"w0.brs", "empty.brs", "short.brs", "hdr.brs"}) {
        SCOPED_TRACE(name);
        drvtest::Console console;  // end of console input ends the pause
        const testsupport::Outcome s = testsupport::outcome_of([&] { driver::read_results_file(name, res); });
        EXPECT_EQ(s.status, 9);
        const auto lines = console.lines();
        // The fourth line comes from the pause; it is counted but its text is not compared.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], " Result File not found or empty");
        EXPECT_EQ(lines[1], std::string(" File=") + name);
        EXPECT_EQ(lines[2], " read_torveqfile");
        EXPECT_FALSE(io::is_open(driver::RESULTS_READ_CHANNEL));
    }
}
