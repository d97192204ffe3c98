// The weights table: columns from the model results, the normalisation, the weights file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "driver/weights.hpp"
#include "driver_fixtures.hpp"
#include "io/platform.hpp"

namespace {

// Checks the life of a weights table: filled from model results, normalised by column and then by
// row, searched for polygons without a tracer, and written out as text. Polygons are rows and
// stations are columns, both counted from 1. The helpers turn nested vectors into a table and
// back, so a test can state a whole table as a literal and compare it in one go. The tests on the
// warning and on the file also capture the console and the log, which must both show the same
// lines.
driver::Weights table(const std::vector<std::vector<double>>& rows) {
    driver::Weights w;
    // The column count comes from the first row, so no later row may be longer than it; the test
    // for empty keeps rows[0] from being read when there is none.
    driver::create_weights(w, int32_t(rows.size()), rows.empty() ? 0 : int32_t(rows[0].size()));
    for (std::size_t p = 0; p < rows.size(); ++p)
        for (std::size_t s = 0; s < rows[p].size(); ++s) w.WGT(int32_t(p + 1), int32_t(s + 1)) = rows[p][s];
    return w;
}

std::vector<std::vector<double>> rows(const driver::Weights& w) {
    std::vector<std::vector<double>> r(std::size_t(w.WGT.rows()));
    for (int32_t p = 1; p <= w.WGT.rows(); ++p)
        for (int32_t s = 1; s <= w.WGT.cols(); ++s) r[std::size_t(p - 1)].push_back(w.WGT(p, s));
    return r;
}

driver::Stations stations(const std::vector<std::string>& names) {
    driver::Stations s;
    s.NSTA = int32_t(names.size());
    for (const auto& n : names) s.SNAME.push_back(io::fixed(n, 50));
    return s;
}

struct WeightsFile : drvtest::LoggedDir {
    WeightsFile() : LoggedDir("weights") {}
};

}  // namespace

TEST(WeightsTable, StoresPolygonMeansAndCentroidValuesInTheRunsColumns) {
    driver::Results res;
    res.NQ = 2;
    res.NPR = 4;
    res.CRES = driver::Table<float>(4, 2);
    const float c1[] = {0.1f, 0.2f, 0.3f, 0.7f}, c2[] = {1.0f, 0.0f, 0.5f, 0.25f};
    for (int n = 1; n <= 4; ++n) {
        res.CRES(n, 1) = c1[n - 1];
        res.CRES(n, 2) = c2[n - 1];
    }
    driver::Search search;
    // 1: nodes 1, 2, 3; 2: none (centroid node 4); 3: node 2 and node 9, which the file does
    // not hold; 4: only unheld nodes (centroid node 3); 5: nothing held at all.
    search.IPTS = {{1, 2, 3}, {}, {2, 9}, {7, 8}, {}};
    // The centroid node counts only when none of a polygon's own nodes is held. Polygon 2 thus
    // takes node 4 (0.7 and 0.25) and polygon 4 node 3 (0.3 and 0.5), while polygon 5 points at
    // node 6, past the 4 nodes held, and stays 0.
    search.NODEC = {1, 4, 1, 3, 6};
    driver::Weights w;
    driver::create_weights(w, 5, 8);
    // Columns 1 to 5 belong to the run before and must come through untouched.
    driver::store_weights(w, search, res, 6, 3);  // second run: stations 6, 7, 8
    // The floats are widened before they are added, because the tables are compared exactly.
    // Polygon 3 shows that the divisor counts held nodes only: 0.2 / 1, not 0.2 / 2.
    const double mean1 = (double(0.1f) + double(0.2f) + double(0.3f)) / 3.0;
    const std::vector<std::vector<double>> expect = {
        {0, 0, 0, 0, 0, mean1, 0.5, 0},
        {0, 0, 0, 0, 0, double(0.7f), 0.25, 0},
        {0, 0, 0, 0, 0, double(0.2f), 0.0, 0},
        {0, 0, 0, 0, 0, double(0.3f), 0.5, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    EXPECT_EQ(rows(w), expect);  // the third tracer is not in the file: 0
}

TEST(WeightsTable, NormalisesColumnsByTheirMaximumThenRowsByTheirSum) {
    driver::Weights w = table({{0.5, 2.0, 2.0, 0.1}, {0.25, 1.0, 1.0, 0.3}, {1.0, 0.0, 0.0, 0.0}});
    driver::normalise_weights(w);
    // Columns become {0.5, .25, 1}, {1, .5, 0}, {1, .5, 0}, {1/3, 1, 0}; then the rows.
    const double r1 = 0.5 + 1 + 1 + 1.0 / 3.0, r2 = 0.25 + 0.5 + 0.5 + 1.0;
    const std::vector<std::vector<double>> expect = {
        {0.5 / r1, 1 / r1, 1 / r1, (1.0 / 3.0) / r1}, {0.25 / r2, 0.5 / r2, 0.5 / r2, 1 / r2}, {1, 0, 0, 0}};
    const auto got = rows(w);
    for (std::size_t p = 0; p < 3; ++p) {
        double sum = 0;
        for (std::size_t s = 0; s < 4; ++s) {
            EXPECT_NEAR(got[p][s], expect[p][s], 1e-15);
            sum += got[p][s];
        }
        EXPECT_NEAR(sum, 1.0, 1e-15);
        // Exact on purpose: equal inputs pass through the same divisions, so not even rounding may
        // separate them.
        EXPECT_EQ(got[p][1], got[p][2]);  // identical stations keep identical columns
    }
}

TEST(WeightsTable, NegativeAndZeroColumnsAndRowsGetDefinedValues) {
    // Column 2 has a negative maximum: flagged. Column 3 has maximum 0: a station that reaches
    // no polygon counts nowhere. Row 3 then sums to 0 (no station reaches the polygon): flagged.
    driver::Weights w = table({{1.0, -0.5, 0.0}, {0.5, -0.1, -0.2}, {0.0, -1.0, 0.0}});
    driver::normalise_weights(w);
    const double F = driver::WEIGHT_FLAG;
    // Rows 1 and 2 hold the flagged column, so their sums are negative: flagged too.
    EXPECT_EQ(rows(w), (std::vector<std::vector<double>>{{F, F, F}, {F, F, F}, {F, F, F}}));

    // Column 2 has maximum 0 and must stay 0 instead of becoming 0/0. Row 3 goes from 0.5 to 0.5 /
    // 0.5 = 1, and row 2 sums to 0 and is flagged.
    driver::Weights z = table({{1.0, 0.0}, {0.0, 0.0}, {0.5, 0.0}});
    driver::normalise_weights(z);
    EXPECT_EQ(rows(z), (std::vector<std::vector<double>>{{1.0, 0.0}, {F, F}, {1.0, 0.0}}));
    for (const auto& r : rows(z))
        for (double v : r) EXPECT_FALSE(std::isnan(v));
}

TEST_F(WeightsFile, PolygonsThatNoTracerReachesAreNamedInAWarning) {
    // Polygon 2 gets nothing of either station, polygon 4 nothing but a negative value.
    driver::Weights w = table({{1.0, 0.0}, {0.0, 0.0}, {0.5, 0.25}, {-0.1, 0.0}});
    driver::normalise_weights(w);
    drvtest::Console console;
    driver::warn_unreached_polygons(w, LOG);
    const std::vector<std::string> lines = {
        "    ********** WARNING **********", "    NO TRACER REACHES POLYGON      2: ITS WEIGHTS ARE -9.99",
        "    ********** WARNING **********", "    NO TRACER REACHES POLYGON      4: ITS WEIGHTS ARE -9.99"};
    EXPECT_EQ(console.lines(), lines);
    EXPECT_EQ(log_lines(), lines);
    EXPECT_EQ(rows(w)[1], (std::vector<double>{driver::WEIGHT_FLAG, driver::WEIGHT_FLAG}));
}

TEST_F(WeightsFile, HeaderCommaLinesAndFixedLinesAsGolden) {
    driver::Weights w = table({{0.2, 0.3, 0.5}, {1.0, 0.0, driver::WEIGHT_FLAG}});
    driver::Search search;
    search.NPTS = {12, 0};
    drvtest::Console console;
    driver::write_weights_file(io::fixed("wts.out", 60), w, search, stations({"ABC", "STATION_LONGNAME1", "ST02"}),
                               LOG);
    // The same table comes twice, first with commas under a header, then in fixed columns without
    // one. Names are cut to 8 characters and set right, and each row ends with the polygon's NPTS
    // count.
    const std::string golden =
        "        ,      ABC, STATION_,     ST02,\r\n"
        "       1, 0.200000, 0.300000, 0.500000,      12\r\n"
        "       2, 1.000000, 0.000000,-9.990000,       0\r\n"
        "       1  0.200000  0.300000  0.500000      12\r\n"
        "       2  1.000000  0.000000 -9.990000       0\r\n";
    EXPECT_EQ(testsupport::read_file("wts.out"), golden);
    const std::vector<std::string> lines = {"  ", " WRITING FINAL WEIGHTS TO FILE wts.out..."};
    EXPECT_EQ(console.lines(), lines);
    // The log is closed before it is read back, so that its lines are all in the file.
    io::close(LOG);
    EXPECT_EQ(testsupport::crlf_lines(testsupport::read_file("run.log")), lines);
}

TEST_F(WeightsFile, NinetyNineStationsFitAndAHundredEndTheRunWritingNothing) {
    driver::Search search;
    search.NPTS = {3};
    std::vector<std::string> names;
    for (int s = 1; s <= 100; ++s) names.push_back(std::string("S").append(std::to_string(s)));
    {
        drvtest::Console console;
        driver::Weights w;
        driver::create_weights(w, 1, 99);
        driver::write_weights_file("w99.out", w, search, stations({names.begin(), names.begin() + 99}), LOG);
        const auto lines = testsupport::crlf_lines(testsupport::read_file("w99.out"));
        // One polygon gives three lines: the header, the comma line and the fixed line. A fatal
        // check, since the lines are indexed below.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].size(), 9u + 10u * 99u);
        EXPECT_EQ(lines[1].size(), 8u + 1u + 99u * 10u + 8u);
        EXPECT_EQ(lines[2].size(), 8u + 99u * 10u + 8u);
        EXPECT_EQ(lines[2].substr(lines[2].size() - 18), "  0.000000       3");
    }
    drvtest::Console console;
    driver::Weights w;
    driver::create_weights(w, 1, 100);
    // The stop is caught here and handed back as an outcome, so the test can go on to check the
    // status and the disk.
    const testsupport::Outcome s =
        testsupport::outcome_of([&] { driver::write_weights_file("w100.out", w, search, stations(names), LOG); });
    EXPECT_EQ(s.status, 66);
    // The file is made whole before it is written: nothing of it reaches the disk.
    EXPECT_FALSE(std::filesystem::exists("w100.out"));
}
