// The met reader with both sources, called as the heat budget calls it: interpolation across
// the year end, the first and last records held, measured values never mixed with missing
// ones, implied decimals, and every stop with its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkmet.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/reset.hpp"
#include "model/input/getcard.hpp"
#include "model/input/getmet.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using Lines = std::vector<std::string>;

// An 8-column field as written.
std::string f8(const std::string& v) { return std::string(v.size() < 8 ? 8 - v.size() : 0, ' ') + v; }
std::string f8(double v) {
    char buf[32];
    for (int d = 4;; --d) {
        std::snprintf(buf, sizeof buf, "%.*f", d, v);
        if (std::string(buf).size() <= 7 || d == 0) break;
    }
    return f8(std::string(buf));
}

// MET line: the day in columns 5-8, then hour, ABSORP, CLOUD, DRYBULB, WETBLB, ATMPR, WIND,
// SOLARRAD, VAPRPRES.
std::string met(int day, double hour, double drybulb, double solarrad = 100.0, double vaprpres = -1.0) {
    char id[16];
    std::snprintf(id, sizeof id, "MET %4d", day);
    return std::string(id) + f8(hour) + f8(0.1) + f8(0.2) + f8(drybulb) + f8(drybulb - 2.0) + f8(1013.0) + f8(3.0) +
           f8(solarrad) + f8(vaprpres);
}

// A block of the met file for the given element types.
Lines block(const std::vector<int>& types, const Lines& records, const std::string& end = "TI      next block") {
    std::vector<std::string> fields;
    for (int t : types) fields.push_back(std::to_string(t));
    Lines l = {testsupport::card("ET", fields), testsupport::card("EV", {".000010", ".000002"})};
    l.insert(l.end(), records.begin(), records.end());
    l.push_back(end);
    return l;
}

// Time-series record of the constituent file: date line, then per element type its number and
// its ten values (ABSORP, CLOUD, DRYBULB, WETBLB, ATMPR, WIND, AE, BE, SOLARRAD, VAPRPRES).
Lines record(double day, double hour, const std::vector<std::vector<double>>& per_type) {
    Lines l = {testsupport::card("DATE", {f8(day), f8(hour)})};
    for (std::size_t m = 0; m < per_type.size(); ++m) {
        l.push_back(testsupport::card("", {std::to_string(m + 1)}));
        std::string v = "        ";
        for (double x : per_type[m]) v += f8(x);
        l.push_back(v);
    }
    return l;
}

// A met file: the title line, then the blocks.
Lines met_lines(std::initializer_list<Lines> blocks) {
    Lines l = {"title of the met file"};
    for (const Lines& b : blocks) l.insert(l.end(), b.begin(), b.end());
    return l;
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines l;
    for (const Lines& p : parts) l.insert(l.end(), p.begin(), p.end());
    return l;
}

using testsupport::Outcome;

class Getmet : public testsupport::ScratchTest {
protected:
    Getmet() : ScratchTest("getmet") {}

    // Two elements of types 1 and 2 and a junction element (type 901, needing no met values).
    void SetUp() override {
        ScratchTest::SetUp();
        reset_heat_budget();
        BLK1.NE = 3;
        BLKNOD.IMAT(1) = 1;
        BLKNOD.IMAT(2) = 2;
        BLKNOD.IMAT(3) = 901;
        BLK1.NMAT = 2;
        BLK1.LOUT = 7;
        io::open(7, "listing.out");
        io::open(ECHO_CHANNEL, "echo.dat");
        BLKTIM.IYR = 2003;
    }
    void met_file(const Lines& lines) {
        testsupport::write_file("met.dat", testsupport::crlf_text(lines));
        io::open(4, "met.dat", io::Status::Old);
        BLKMET.IUMET = 4;
        BLKTIM.METMODE = 2;
    }
    void series(const Lines& lines) {
        testsupport::write_file("series.zqk", testsupport::crlf_text(lines));
        io::open(30, "series.zqk", io::Status::Old);
        BLKTIM.IUZQK = 30;
        BLKTIM.METMODE = 0;
    }
    // GETMET at (year, day, hour) with the measured values cleared as the heat budget does.
    Outcome at(int32_t year, float day, float hour) {
        for (int32_t m = 1; m <= BLK1.NMAT; ++m) BLKTIM.SOLARRAD(m) = BLKTIM.VAPRPRES(m) = -1.0f;
        BLKTIM.DAYOFY = day;
        return testsupport::outcome_of([&] { GETMET(hour, year); });
    }
};

TEST_F(Getmet, RecordsAcrossTheYearEndInterpolateOverTheHoursBetweenThem) {
    // A record at day 365 (366 in a year divisible by 4), hour 23, then one at day 1, hour 1:
    // two hours apart. Half an hour after the first f = 0.25; half an hour into the new year
    // f = 0.75. DRYBULB goes from 10 to 30.
    struct Case {
        int32_t year;
        int last_day;
    };
    for (const Case c : {Case{2003, 365}, Case{2004, 366}}) {
        SCOPED_TRACE(c.year);
        reset_heat_budget();
        io::close(4);
        BLKTIM.IYR = c.year;
        met_file(met_lines({block({1, 2}, {met(c.last_day, 23.0, 10.0), met(1, 1.0, 30.0)}, "ENDDATA")}));
        const Outcome o = at(c.year, float(c.last_day), 23.5f);
        ASSERT_FALSE(o.stopped) << o.status << console.str() << testsupport::read_file("met.dat");
        EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(1), 15.0f);
        EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(2), 15.0f);
        ASSERT_FALSE(at(c.year + 1, 1.0f, 0.5f).stopped);
        EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(1), 25.0f);
        // At the record's own time the record holds (f = 1).
        ASSERT_FALSE(at(c.year + 1, 1.0f, 1.0f).stopped);
        EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(1), 30.0f);
    }
    // The fraction itself, for the time series as well.
    EXPECT_FLOAT_EQ(met_fraction(2003, 365 * 24 + 23.5f, 365 * 24 + 23.0f, 25.0f, 2004), 0.25f);
    EXPECT_FLOAT_EQ(met_fraction(2004, 24.5f, 365 * 24 + 23.0f, 25.0f, 2004), 0.75f);
    EXPECT_FLOAT_EQ(met_fraction(2004, 366 * 24 + 23.5f, 366 * 24 + 23.0f, 25.0f, 2005), 0.25f);
    EXPECT_FLOAT_EQ(met_fraction(2005, 24.5f, 366 * 24 + 23.0f, 25.0f, 2005), 0.75f);
}

TEST_F(Getmet, TheFirstRecordHoldsBeforeItAndTheLastAfterItWithoutExtrapolation) {
    // Records at day 10, hours 0 and 12: DRYBULB 10 and 20. Every call moves forward in the
    // file except the one that goes back in time, which keeps the earlier record.
    met_file(met_lines({block({1, 2}, {met(10, 0.0, 10.0), met(10, 12.0, 20.0)}, "ENDDATA")}));
    struct Case {
        int32_t year;
        float day, hour, drybulb;
    };
    const Case cases[] = {
        {2003, 9.0f, 12.0f, 10.0f},   // before the first record
        {2003, 10.0f, 6.0f, 15.0f},   // between the records
        {2003, 9.0f, 12.0f, 10.0f},   // back in time: the earlier record, not extrapolated
        {2003, 10.0f, 13.0f, 20.0f},  // after the last record
        {2003, 200.0f, 1.0f, 20.0f},
        {2005, 5.0f, 1.0f, 20.0f},  // years after the block's last year: still the last values
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(at(c.year, c.day, c.hour).stopped) << c.day << " " << c.hour << console.str();
        EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(1), c.drybulb) << c.year << " " << c.day << " " << c.hour;
        EXPECT_FLOAT_EQ(BLKTIM.SOLARRAD(2), 100.0f);
    }
}

TEST_F(Getmet, TimeSeriesHoldsItsRecordsAndNeverMixesAMissingMeasuredValueWithAMeasuredOne) {
    // Type 1: SOLARRAD missing (-1) at the first record, 100 at the second; VAPRPRES 5 then 7.
    // Type 2: both measured at both records.
    series(joined({record(20, 0, {{0, 0, 10, 8, 1013, 2, 1, 2, -1, 5}, {0, 0, 10, 8, 1013, 2, 1, 2, 50, 5}}),
                   record(20, 10, {{0, 0, 20, 8, 1013, 2, 1, 2, 100, 7}, {0, 0, 20, 8, 1013, 2, 1, 2, 150, 7}}),
                   {"ENDDATA"}}));
    struct Case {
        float hour;
        float drybulb, solarrad1, vaprpres1, solarrad2;
    };
    const Case cases[] = {
        {0.0f, 10.0f, -1.0f, 5.0f, 50.0f},     // at the first record (and before it)
        {5.0f, 15.0f, -1.0f, 6.0f, 100.0f},    // half way: SOLARRAD of type 1 stays missing
        {10.0f, 20.0f, 100.0f, 7.0f, 150.0f},  // at the second record
        {23.0f, 20.0f, 100.0f, 7.0f, 150.0f},  // after "ENDDATA": the last values hold
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(at(2003, 20.0f, c.hour).stopped) << console.str();
        EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(1), c.drybulb) << c.hour;
        EXPECT_FLOAT_EQ(BLKTIM.SOLARRAD(1), c.solarrad1) << c.hour;
        EXPECT_FLOAT_EQ(BLKTIM.VAPRPRES(1), c.vaprpres1) << c.hour;
        EXPECT_FLOAT_EQ(BLKTIM.SOLARRAD(2), c.solarrad2) << c.hour;
        EXPECT_FLOAT_EQ(BLKTIM.AE(1), 1.0f);
    }
    ASSERT_FALSE(at(2004, 3.0f, 1.0f).stopped);
    EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(2), 20.0f);
    io::close(7);
    const std::string listing = testsupport::read_file("listing.out");
    EXPECT_NE(listing.find("     MET FILE READ AT TIME =     20.00     10.00   2003\r\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("          INTERPOLATED ATMOSPHERIC DATA\r\n\r\nMAT NO  ABSORP   CLOUD DRYBULB  WETBLB    "
                           "ATMPR   WIND       AE       BE  SOLARRAD  VAPRPRES\r\n     1    0.00    0.00   15.00    "
                           "8.00  1013.00   2.00 1.000000 2.000000     -1.00      6.00\r\n"),
              std::string::npos)
        << listing;
}

TEST_F(Getmet, FieldsWithoutADecimalPointTakeTheDecimalsOfTheirFieldCode) {
    // MET: day F4.0, the values F8.4; EV: F8.6. The time series reads F8.4.
    met_file({"title", "ET             1       2", "EV      " + f8("5") + f8("25"),
              "MET   12" + f8("120000") + f8("150") + f8("5000") + f8("200000") + f8("180000") + f8("10130000") +
                  f8("30000") + f8("1000000") + f8("12345"),
              "ENDDATA"});
    ASSERT_FALSE(at(2003, 12.0f, 12.0f).stopped) << console.str();
    const Blktim& T = BLKTIM;
    EXPECT_FLOAT_EQ(T.AE(1), 5e-6f);
    EXPECT_FLOAT_EQ(T.BE(2), 25e-6f);
    EXPECT_FLOAT_EQ(T.ABSORP(1), 0.015f);
    EXPECT_FLOAT_EQ(T.CLOUD(1), 0.5f);
    EXPECT_FLOAT_EQ(T.DRYBULB(1), 20.0f);
    EXPECT_FLOAT_EQ(T.WETBLB(1), 18.0f);
    EXPECT_FLOAT_EQ(T.ATMPR(1), 1013.0f);
    EXPECT_FLOAT_EQ(T.WIND(1), 3.0f);
    EXPECT_FLOAT_EQ(T.SOLARRAD(1), 100.0f);
    EXPECT_FLOAT_EQ(T.VAPRPRES(2), 1.2345f);

    reset_heat_budget();
    BLK1.NMAT = 1;
    series({"DATE    " + f8("10000") + f8("120000"), "               1",
            "        " + f8("1") + f8("5000") + f8("200000") + f8("180000") + f8("10130000") + f8("30000") + f8("10") +
                f8("20") + f8("1000000") + f8("12345"),
            "ENDDATA"});
    ASSERT_FALSE(at(2003, 1.0f, 12.0f).stopped) << console.str();
    EXPECT_FLOAT_EQ(T.ABSORP(1), 0.0001f);
    EXPECT_FLOAT_EQ(T.CLOUD(1), 0.5f);
    EXPECT_FLOAT_EQ(T.DRYBULB(1), 20.0f);
    EXPECT_FLOAT_EQ(T.AE(1), 0.001f);
    EXPECT_FLOAT_EQ(T.BE(1), 0.002f);
    EXPECT_FLOAT_EQ(T.SOLARRAD(1), 100.0f);
    EXPECT_FLOAT_EQ(T.VAPRPRES(1), 1.2345f);
}

TEST_F(Getmet, TwoBlocksForOneTypeTheLaterWinsAndNineTypesFillABlock) {
    met_file(met_lines(
        {block({1, 2, 3, 4, 5, 6, 7, 8, 9}, {met(1, 0.0, 10.0)}), block({2}, {met(1, 0.0, 30.0)}, "ENDDATA")}));
    BLK1.NMAT = 9;
    ASSERT_FALSE(at(2003, 1.0f, 1.0f).stopped) << console.str();
    EXPECT_EQ(BLKMET.NMETF, 2);
    EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(1), 10.0f);
    EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(2), 30.0f);
    EXPECT_FLOAT_EQ(BLKTIM.DRYBULB(9), 10.0f);
    EXPECT_EQ(BLKMET.METSET(1).TYPES(10), 0);
}

TEST_F(Getmet, EachStopWritesItsText) {
    Lines blocks25 = {"title"};
    for (int j = 1; j <= 25; ++j) {
        const Lines b = block({1, 2}, {met(1, 0.0, 10.0)});
        blocks25.insert(blocks25.end(), b.begin(), b.end());
    }
    Lines blocks25_end = blocks25;
    blocks25_end.back() = "ENDDATA";
    struct Case {
        const char* name;
        bool met_source;
        Lines lines;
        int code;  // 0: no stop
        std::string console;
    };
    const Case cases[] = {
        {"no ET line",
         true,
         {"title", "XT      types of the block"},
         7903,
         " ERROR --- NO ET DATA FOUND\n types of the block" + std::string(54, ' ') +
             "\n STOP in GETMET - NO ET DATA FOUND\n"},
        {"no ET line after TI", true, met_lines({block({1, 2}, {met(1, 0.0, 10.0)}), {"MET    1"}}), 7903,
         " ERROR --- NO ET DATA FOUND\n" + std::string(73, ' ') + "\n STOP in GETMET - NO ET DATA FOUND\n"},
        {"no EV line",
         true,
         {"title", "ET             1       2", "EX"},
         7901,
         " ERROR --- NO EV DATA FOUND\n STOP in GETMET - NO EV DATA FOUND\n"},
        {"a line neither MET nor TI nor ENDDATA",
         true,
         {"title", "ET             1       2", "EV", met(1, 0.0, 10.0), "MXT     1"},
         7902,
         " ERROR --- NO MET DATA FOUND\n STOP in GETMET - NO MET DATA FOUND\n"},
        {"a TI line after the 25th block", true, blocks25, 7900,
         " No of met files exceeded increase maxmetf inparameter list\n STOP in GETMET \n"},
        {"25 blocks", true, blocks25_end, 0, ""},
        {"types without met values", true, met_lines({block({1}, {met(1, 0.0, 10.0, -1.0)}, "ENDDATA")}), 900,
         "  Met Data not specified for Element Type =            1\n"
         "  Met Data not specified for Element Type =            2\n"},
        {"a missing value line",
         false,
         {"DATE         1.      0.", "               1"},
         7905,
         " STOP in GETMET - error reading input met file\n"},
        {"an unreadable value line",
         false,
         {"DATE         1.      0.", "               1", "        abcdefgh"},
         7905,
         " STOP in GETMET - error reading input met file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_heat_budget();
        io::close(4);
        io::close(30);
        console.str("");
        BLK1.NMAT = c.met_source ? 2 : 1;
        if (c.met_source) met_file(c.lines);
        else series(c.lines);
        const Outcome o = at(2003, 1.0f, 1.0f);
        EXPECT_EQ(o.stopped, c.code != 0);
        if (c.code != 0) {
            EXPECT_EQ(o.status, testsupport::code_status(c.code));
        }
        std::string shown = console.str();
        // The met-file source ends every call with a blank line on the console.
        if (c.code == 900 || c.code == 0) shown.erase(0, shown.find('\n') + 1);
        EXPECT_EQ(shown, c.console);
    }
    io::close(ECHO_CHANNEL);
    EXPECT_NE(
        testsupport::read_file("echo.dat").find(" No of met files exceeded increase maxmetf inparameter list\r\n"),
        std::string::npos);
}

}  // namespace
