// Results and restart files in every layout, raw and framed, checked byte by byte by an
// independent decoder (tests/model/control/results_check.py).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/blocks.hpp"
#include "model/control/results.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

// Fills the model's global blocks with known values, has the model write a record through a file
// unit, and compares the bytes, partly in place and partly through a separate decoder program.
// Because the blocks are global and keep their values from case to case, each case clears the
// layout switches, then fills the nodes and sets its own switches before it writes. The unit is
// closed before the file is read. The loop tests queue their files as jobs, so that the decoder
// starts once for the whole list.
constexpr int RESULTS = 64;
constexpr int RESTART = 63;

// These switches choose the record layout. They are reset both between cases and around each test,
// since a leftover one would change the next record.
void clear_layout_switches() {
    BLKCON.ISAND = 0;
    BLKCON.ISSED = 0;
    BLK1.ISVWQ = 0;
    BLKCON.ISVBED = 0;
    BLKCON.NBEDQ = 0;
    for (int k = 1; k <= 20; ++k) BLKCON.IBEDQ(k) = 0;
    BLKSED.NLAYT = 0;
}

// Node values by simple rules that the decoder repeats (all exact in 4-byte reals).
void fill_blocks(int np, int nqal) {
    BLK1.NP = np;
    BLK1.NQAL = nqal;
    BLKTIM.IYR = 1999;
    // With TET below, (52 - 1) * 24 + 10.5 = 1234.5, the time that the header bytes in the first
    // test expect.
    BLKTIM.DAYOFY = 52.0f;
    BLK1.TET = 10.5f;
    for (int n = 1; n <= np; ++n) {
        const float fn = float(n);
        BLKNOD.VEL(1, n) = 0.5f + fn;
        BLKNOD.VEL(2, n) = -fn;
        BLKNOD.VEL(3, n) = 99.0f;
        BLKNOD.DEP(n) = 10.0f + 0.25f * fn;
        BLKNOD.X3(n) = 3.0f * fn;
        for (int k = 1; k <= nqal; ++k) {
            BLKNOD.CONC(k, n) = float(k) * 1000.0f + 0.5f * fn;
            BLKNOD.VDOT(k, n) = -(float(k) + 0.25f * fn);
            BLKNOD.CONB(k, n) = float(k) * 100.0f + fn;
            BLKNOD.VDOTB(k, n) = float(k + n);
        }
        BLKSND.SEDR(n) = 7.0f * fn;
        BLKNOD.ISNDR1(n) = 8.0f * fn;
        BLKNOD.ISNDR2(n) = 9.0f * fn;
        BLKSND.SEDIS(n) = 6.0f * fn;
        BLKSED.TAUB(n) = 0.5f * fn;
        for (int l = 1; l <= 17; ++l) BLKSED.THKLAY(n, l) = float(l) + 0.25f * fn;
        // Cycles through 1, 2, 0, so the nodes include some with no layers at all.
        BLKSED.NLAYN(n) = n % 3;
        for (int l = 1; l <= 6; ++l) {
            BLKSED.BLTHK(n, l) = 0.5f * float(l);
            BLKSED.BLDEN(n, l) = 1000.0f + float(l);
            BLKSED.BLTAU(n, l) = 0.25f * fn;
            BLKSED.BLERO(n, l) = 2.0f * float(l) + fn;
        }
        // Index 0 lies outside the loop over layers 1 to 6, so it is set apart: 2 at odd nodes, 1
        // at even ones.
        BLKSED.BLTAU(n, 0) = float(n % 2 + 1);
    }
}

// One file for the decoder and its arguments after the file name.
struct Job {
    std::filesystem::path file;
    std::vector<std::string> args;
};

// The decoder's verdict on each file, in one run of the decoder.
std::vector<std::string> decode_all(const std::vector<Job>& jobs) {
    // Without jobs there is no first file to take the directory from.
    if (jobs.empty()) return {};
    // The list goes beside the first file, and the decoder runs in that directory, so the bare
    // name jobs.txt is found.
    const std::filesystem::path dir = jobs.front().file.parent_path();
    std::string list;
    for (const Job& j : jobs) {
        list += j.file.string();
        for (const std::string& a : j.args) list += " " + a;
        list += "\n";
    }
    testsupport::write_file(dir / "jobs.txt", list);
    const testsupport::RunResult r = testsupport::run_program(
        VORDELMAX_PYTHON,
        {std::string(VORDELMAX_SOURCE_DIR) + "/tests/model/control/results_check.py", "--batch", "jobs.txt"}, dir);
    std::vector<std::string> verdicts;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) verdicts.push_back(l);
    // A wrong count is reported but does not end the function, which still has to return a vector.
    EXPECT_EQ(verdicts.size(), jobs.size()) << r.out << r.err;
    // Pads or cuts to one verdict per job, so callers can index by job number even when the
    // decoder fails; the padding carries its error output.
    verdicts.resize(jobs.size(), "no verdict: " + r.err);
    return verdicts;
}

class ResultsFileTest : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"results"};
    void SetUp() override {
        dir.enter();
        clear_layout_switches();
    }
    void TearDown() override {
        // Both units are closed here as well, because a failed ASSERT may leave a test before its
        // own close.
        io::close(RESULTS);
        io::close(RESTART);
        clear_layout_switches();
        BLKCHR.IBINRS = 0;
    }
    // Writes one results record to a fresh file, raw or framed, and returns the file; `tag`
    // names a file of its own.
    std::filesystem::path write_results(bool framed, const std::string& tag = "w0") {
        const auto path = dir.path() / (tag + (framed ? ".res" : ".brs"));
        io::remove_file(path.string());
        io::open(RESULTS, path.string(), io::Status::Unknown, framed ? io::Form::Unformatted : io::Form::Binary);
        BLK1.IRESU = RESULTS;
        // Must agree with the form the unit was opened in: 0 for framed records, 1 for raw bytes.
        BLKCHR.IBINRS = framed ? 0 : 1;
        write_results(record_time());
        io::close(RESULTS);
        return path;
    }
    static void write_results(float T) { write_results_record(T); }
};

TEST_F(ResultsFileTest, StationWeightsRecordIsTheConcentrationsOnly) {
    fill_blocks(100, 5);
    BLK1.ISVWQ = 1;
    const auto raw = write_results(false);
    const std::string bytes = testsupport::read_file(raw);
    // 16 header bytes plus 5 constituents * 100 nodes * 4 bytes = 2016. ASSERT stops here on a
    // short file, before the fixed-length compare reads past its end.
    ASSERT_EQ(bytes.size(), 2016u);
    // T, NQAL, NP, IYR, then constituent 1 at node 1.
    const unsigned char head[] = {0x00, 0x50, 0x9a, 0x44, 5, 0, 0,    0,    100,  0,
                                  0,    0,    0xcf, 0x07, 0, 0, 0x00, 0x20, 0x7a, 0x44};
    // The 20 bytes are little-endian: time 1234.5, then 5, 100 and 1999, then the value 1 * 1000 +
    // 0.5 * 1 = 1000.5.
    EXPECT_EQ(0, std::memcmp(bytes.data(), head, sizeof head));
    const std::vector<std::string> verdicts =
        decode_all({{raw, {"results", "conc", "100", "5", "0", "0"}}, {raw, {"results", "default", "100", "5", "0"}}});
    EXPECT_EQ(verdicts[0], "OK");
    EXPECT_NE(verdicts[1], "OK");  // the decoder does tell

    const auto framed = write_results(true);
    const std::string fbytes = testsupport::read_file(framed);
    // The same 2016 bytes with a four-byte length before and after: 4 + 2016 + 4 = 2024, so the
    // closing length starts at 2020.
    ASSERT_EQ(fbytes.size(), 2024u);
    const unsigned char count[] = {0xe0, 0x07, 0, 0};
    EXPECT_EQ(0, std::memcmp(fbytes.data(), count, 4));
    EXPECT_EQ(0, std::memcmp(fbytes.data() + 2020, count, 4));
    EXPECT_EQ(fbytes.substr(4, 2016), bytes);
}

TEST_F(ResultsFileTest, EveryLayoutRawAndFramed) {
    struct Case {
        const char* name;
        void (*set)();
        std::vector<std::string> args;  // layout and extra decoder arguments
    };
    const std::vector<Case> cases = {
        {"default", [] {}, {"default"}},
        {"sand",
         [] {
             // All three switches are on, yet the sand layout is expected: it wins over both
             // sediment and concentrations only.
             BLKCON.ISAND = 2;
             BLKCON.ISSED = 1;
             BLK1.ISVWQ = 1;
         },
         {"sand"}},
        {"sediment",
         [] {
             BLKCON.ISSED = 1;
             BLKSED.NLAYT = 3;
             BLK1.ISVWQ = 1;
         },
         {"sediment", "3"}},
        {"concentrations",
         [] {
             BLK1.ISVWQ = 1;
             // NBEDQ alone adds no bed records; with ISVBED still 0 the decoder is told to expect
             // 0.
             BLKCON.NBEDQ = 2;
         },
         {"conc", "0"}},
        {"concentrations with bed records",
         [] {
             BLK1.ISVWQ = 1;
             BLKCON.ISVBED = 1;
             BLKCON.NBEDQ = 2;
             // The decoder gets the count 2 and then the positions of the nonzero entries, 2 and
             // 4, not their values 1 and 3.
             BLKCON.IBEDQ(2) = 1;
             BLKCON.IBEDQ(4) = 3;
         },
         {"conc", "2", "2", "4"}},
    };
    // Every file is written first and decoded in one run of the decoder.
    std::vector<Job> jobs;
    std::vector<std::string> names;
    for (const Case& c : cases) {
        for (bool framed : {false, true}) {
            clear_layout_switches();
            fill_blocks(7, 4);
            c.set();
            // The running job number keeps the names distinct, as all files must survive until the
            // decoder runs.
            const auto path = write_results(framed, "case" + std::to_string(jobs.size()));
            std::vector<std::string> args = {"results", c.args[0], "7", "4", framed ? "1" : "0"};
            // Skips the first argument, the layout name, which is already in place ahead of the
            // node and constituent counts.
            args.insert(args.end(), c.args.begin() + 1, c.args.end());
            jobs.push_back({path, args});
            names.push_back(std::string(c.name) + (framed ? " framed" : " raw"));
        }
    }
    const std::vector<std::string> verdicts = decode_all(jobs);
    for (std::size_t k = 0; k < jobs.size(); ++k) EXPECT_EQ(verdicts[k], "OK") << names[k];
    // A default record with two constituents: count word 5 and six node arrays.
    clear_layout_switches();
    fill_blocks(3, 2);
    const std::string b = testsupport::read_file(write_results(false));
    EXPECT_EQ(b.size(), 16u + 6u * 3u * 4u);
    // Byte 4 is the low byte of the word after the time. It holds 5 although NQAL is 2, whereas
    // the concentrations record holds NQAL itself there.
    EXPECT_EQ(b[4], 5);
}

TEST_F(ResultsFileTest, RestartSnapshotHoldsTheLatestStepOnly) {
    struct Case {
        const char* name;
        void (*set)();
        const char* layout;
    };
    const std::vector<Case> cases = {
        {"default", [] {}, "default"},
        // The results file's concentrations-only switch does not shorten the restart snapshot.
        {"default with SVWQONLY", [] { BLK1.ISVWQ = 1; }, "default"},
        {"sand", [] { BLKCON.ISAND = 1; }, "sand"},
        {"sediment", [] { BLKCON.ISSED = 1; }, "sediment"},
    };
    std::vector<Job> jobs;
    for (const Case& c : cases) {
        clear_layout_switches();
        c.set();
        const auto path = dir.path() / ("case" + std::to_string(jobs.size()) + ".rst");
        io::remove_file(path.string());
        io::open(RESTART, path.string(), io::Status::Unknown, io::Form::Binary);
        BLK1.IRSTOUT = RESTART;
        // A larger snapshot first: the rewrite from the beginning must leave nothing of it.
        fill_blocks(9, 3);
        // The unit stays open between the two calls, so the second must go back to the start
        // itself. Data left from the 9-node snapshot would follow the 5-node one the decoder is
        // told to expect.
        write_restart_snapshot(1.0f);
        fill_blocks(5, 3);
        write_restart_snapshot(record_time());
        io::close(RESTART);
        jobs.push_back({path, {"restart", c.layout, "5", "3", "0"}});
    }
    const std::vector<std::string> verdicts = decode_all(jobs);
    // Each case adds exactly one job, so the same index serves both lists.
    for (std::size_t k = 0; k < jobs.size(); ++k) EXPECT_EQ(verdicts[k], "OK") << cases[k].name;
}

}  // namespace
