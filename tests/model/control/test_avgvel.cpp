// Tidal averaging: windows of 24.75 hours over hourly records, the mean speed of each window,
// the records of "avg.vrs" and the log lines, records too far apart for a window, and files the
// averaging cannot read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "getvel_fixture.hpp"
#include "io/binary.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/tidal.hpp"
#include "model/control/avgvel.hpp"
#include "model/control/getvel.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using namespace getveltest;

constexpr int NP = 3;

class AvgvelTest : public GetvelTest {
protected:
    void SetUp() override {
        GetvelTest::SetUp();
        TIDAL = TidalAveraging{};
        BLKDEN.UAVG.fill(0.0f);
        BLKDEN.VAVG.fill(7.0f);
        BLKDEN.TIM_AVG = BLKDEN.TIM_FIRST = BLKDEN.TIM_LAST = 0.0f;
        BLK1.NP = NP;
        // A first step of the velocity input in mode 2 with the short layout: its records are
        // read with the year until a record shows otherwise.
        BLK1.MBAND = 102;
        BLK1.ICYC = 1;
        GETVEL();
    }
    /// Hourly records from hour `first` on; record r: node 1 at (3, 4), node 2 at (r, 0), node 3
    /// at (0, -2), depth 2 + r at every node, levels 0.5 and rates 0.25 (the last node's 0.75).
    void records(const std::string& name, const std::vector<float>& hours, bool with_year = true) {
        std::string bytes;
        for (std::size_t r = 0; r < hours.size(); ++r) {
            io::ByteWriter w;
            w.r4(hours[r]).i4(NP);
            if (with_year) w.i4(2003);
            const float d = 2.0f + float(r);
            w.r4(3.0f).r4(4.0f).r4(d).r4(float(r)).r4(0.0f).r4(d).r4(0.0f).r4(-2.0f).r4(d);
            w.r4(0.5f).r4(0.5f).r4(0.5f).r4(0.25f).r4(0.25f).r4(0.75f);
            bytes.append(w.bytes().begin(), w.bytes().end());
        }
        testsupport::write_file(name, bytes);
        BLKCON.VELFNM = io::fixed(name, 64);
        open_velocity(name, false);
    }
    static std::vector<float> hours_from(float first, int count, float every = 1.0f) {
        std::vector<float> h;
        for (int i = 0; i < count; ++i) h.push_back(first + every * float(i));
        return h;
    }
    void average(float T) { AVGVEL(T); }
    /// The records of "avg.vrs" (closed first), each as its 4-byte values.
    static std::vector<std::vector<float>> output_records() {
        io::close(125);
        const std::string bytes = testsupport::read_file("avg.vrs");
        const std::size_t size = 4 * (3 + 3 * NP + 2 * NP);
        EXPECT_EQ(bytes.size() % size, 0u);
        std::vector<std::vector<float>> out;
        for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
            io::ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size);
            std::vector<float> rec = {in.r4(), float(in.i4()), float(in.i4())};
            while (in.remaining() > 0) rec.push_back(in.r4());
            out.push_back(rec);
        }
        return out;
    }
};

TEST_F(AvgvelTest, HourlyRecordsGiveWindowsOfATidalDay) {
    records("vel.bin", hours_from(10.0f, 60));
    average(10.0f);
    // The first window holds the 25 records of hours 10 to 34.
    EXPECT_EQ(BLKDEN.TIM_FIRST, 10.0f);
    EXPECT_EQ(BLKDEN.TIM_LAST, 34.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(1), 5.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(2), 12.0f);  // mean of 0..24
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(3), 2.0f);
    for (int n = 1; n <= NP; ++n) EXPECT_EQ(BLKDEN.VAVG(n), 0.0f);
    // A call within the window changes nothing.
    average(20.0f);
    EXPECT_EQ(BLKDEN.TIM_LAST, 34.0f);
    // The next call past the window reads the next 25 records, hours 35 to 59.
    average(34.5f);
    EXPECT_EQ(BLKDEN.TIM_FIRST, 35.0f);
    EXPECT_EQ(BLKDEN.TIM_LAST, 59.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(2), 37.0f);  // mean of 25..49
    // The file ends within the third window: the second window's means stay.
    average(60.0f);
    EXPECT_EQ(BLKDEN.TIM_LAST, 59.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(2), 37.0f);

    const auto out = output_records();
    ASSERT_EQ(out.size(), 2u);
    const std::vector<float> first = {34.0f, float(NP), 2003.0f, 5.0f, 0.0f, 26.0f, 12.0f, 0.0f,  26.0f,
                                      2.0f,  0.0f,      26.0f,   0.5f, 0.5f, 0.5f,  0.75f, 0.75f, 0.75f};
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_FLOAT_EQ(out[0][i], first[i]) << i;
    EXPECT_EQ(out[1][0], 59.0f);
    EXPECT_FLOAT_EQ(out[1][6], 37.0f);

    io::close(124);
    const std::string log = testsupport::read_file("fort.124");
    EXPECT_EQ(log.substr(0, log.find("\r\n") + 2),
              " Current Time, Tim_Avg, Tim_first, Tim_last    10.000     0.000**********     9.000\r\n");
    EXPECT_NE(log.find("\r\n *** Read Time     34.000\r\n Current Time, Tim_Avg, Tim_first, Tim_last    20.000    "
                       "34.000    10.000    34.000\r\n"),
              std::string::npos)
        << log;
}

TEST_F(AvgvelTest, RecordsWithoutTheYearAreReadAsTheVelocityInputReadsThem) {
    // The velocity input reads the file itself (mode 1, short layout) and finds no year in it.
    records("vel.bin", hours_from(0.0f, 30), false);
    BLK1.MBAND = 101;
    GETVEL();
    average(0.5f);
    EXPECT_FALSE(TIDAL.with_year);
    EXPECT_EQ(BLKDEN.TIM_LAST, 24.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(1), 5.0f);
    EXPECT_FLOAT_EQ(BLKDEN.UAVG(2), 12.0f);
    const auto out = output_records();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][2], 0.0f);  // the year of records without one
}

TEST_F(AvgvelTest, RecordsAWindowApartGiveNoMeans) {
    records("vel.bin", {100.0f, 130.0f, 160.0f, 190.0f});
    const float calls[] = {100.0f, 101.0f, 131.0f, 161.0f};
    const float last[] = {100.0f, 130.0f, 160.0f, 190.0f};
    for (int i = 0; i < 4; ++i) {
        average(calls[i]);
        EXPECT_EQ(BLKDEN.TIM_LAST, last[i]);
    }
    for (int n = 1; n <= NP; ++n) {
        EXPECT_EQ(BLKDEN.UAVG(n), 0.0f);
        EXPECT_EQ(BLKDEN.VAVG(n), 7.0f);  // never written
    }
    EXPECT_TRUE(output_records().empty());
}

// Where the velocity input does not read the file ("IV" cards, modes 2 and above, either
// layout switch), the averaging reads it in the short layout with the year all the same.
TEST_F(AvgvelTest, AFileTheVelocityInputDoesNotReadIsReadShortWithTheYear) {
    for (int32_t mband : {-1, 2, 3, 102}) {
        SCOPED_TRACE("MBAND " + std::to_string(mband));
        next_case();
        TIDAL = TidalAveraging{};
        BLKDEN.UAVG.fill(0.0f);
        BLK1.MBAND = mband;
        records("vel.bin", hours_from(10.0f, 30));
        average(10.0f);
        EXPECT_TRUE(TIDAL.started);
        EXPECT_EQ(BLKDEN.TIM_LAST, 34.0f);
        EXPECT_FLOAT_EQ(BLKDEN.UAVG(1), 5.0f);
        EXPECT_FLOAT_EQ(BLKDEN.UAVG(2), 12.0f);
        EXPECT_FLOAT_EQ(BLKDEN.UAVG(3), 2.0f);
    }
}

// A file whose first two records the set-up cannot read ends the run with a message (the
// averages would otherwise stay 0 for the whole run without a word).
TEST_F(AvgvelTest, AFileWithoutTwoReadableRecordsStopsTheRun) {
    for (int records_in_file : {0, 1}) {
        SCOPED_TRACE(std::to_string(records_in_file) + " records");
        next_case();
        TIDAL = TidalAveraging{};
        records("vel.bin", records_in_file == 0 ? std::vector<float>{} : std::vector<float>{5.0f});
        const testsupport::Outcome s = testsupport::outcome_of([this] { average(5.0f); });
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(console_text().find(" ERROR -- CANNOT READ THE FIRST TWO RECORDS OF THE VELOCITY FILE vel.bin\n"
                                      " STOP in AVGVEL\n"),
                  std::string::npos)
            << console_text();
        EXPECT_EQ(BLKDEN.UAVG(1), 0.0f);
    }
}

TEST_F(AvgvelTest, OnlyARawVelocityFileCanBeAveraged) {
    for (bool framed : {true, false}) {
        SCOPED_TRACE(framed ? "framed file" : "no file");
        next_case();
        TIDAL = TidalAveraging{};
        records("vel.bin", hours_from(0.0f, 30));
        if (framed) {
            open_velocity("vel.bin", true);
        } else {
            io::close(VELOCITY);
            BLK1.IVEL = 0;
        }
        const testsupport::Outcome s = testsupport::outcome_of([this] { average(1.0f); });
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(console_text().find(" ERROR -- DGRAV CARDS NEED THE VELOCITY FILE NAMED ON A VELBNFIL CARD\n"
                                      " STOP in AVGVEL\n"),
                  std::string::npos)
            << console_text();
    }
}

}  // namespace
