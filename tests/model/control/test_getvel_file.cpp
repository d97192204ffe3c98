// Velocity files: the four record layouts framed and raw with the year retry and the scales,
// matching the model time and interpolating, the rewind cycles, the year shift, the files that
// would be read without end, the snapshots of a re-use step and the first record of mode 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "getvel_fixture.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/control/getvel.hpp"
#include "model/control/velfile.hpp"

namespace {

using namespace model;
using namespace getveltest;

constexpr int NP = 3;

// The same value at every node.
std::vector<float> uniform(float x) { return std::vector<float>(NP, x); }

class GetvelFileTest : public GetvelTest {
protected:
    void SetUp() override {
        GetvelTest::SetUp();
        use_mesh();
    }
    void use_mesh() {
        BLK1.NP = NP;
        BLK1.NPSURF = NP;
    }
    void fresh() {
        next_case();
        use_mesh();
    }
    /// Records at the given hours with node n's u = 10 r + n (r from 0), v = -u, depth 2 + r.
    void hourly(const std::string& name, const std::vector<float>& hours, int32_t year = 2003) {
        std::vector<std::vector<uint8_t>> recs;
        for (std::size_t r = 0; r < hours.size(); ++r) {
            std::vector<float> u, v;
            for (int n = 1; n <= NP; ++n) {
                u.push_back(float(10 * r + n));
                v.push_back(-float(10 * r + n));
            }
            recs.push_back(short_record(hours[r], year, u, v, 2.0f + float(r)));
        }
        write_raw_file(name, recs);
        BLK1.MBAND = 100;  // mode 0, short layout
        open_velocity(name, false);
    }
    /// u at node n as interpolated between records r0 and r1 with factor phi.
    static float u_between(int r0, int r1, int n, float phi) {
        const float a = float(10 * r0 + n), b = float(10 * r1 + n);
        return a + (b - a) * phi;
    }
    std::string console_now() const { return console_text(); }
};

TEST_F(GetvelFileTest, FourLayoutsFramedAndRawReadAlike) {
    struct Case {
        const char* layout;
        const char* year;
        int32_t mband;
    };
    const Case cases[] = {{"long", "2003", 1}, {"long", "none", 1}, {"short", "2003", 101}, {"short", "none", 101}};
    for (const Case& c : cases)
        for (const char* framing : {"framed", "raw"}) {
            SCOPED_TRACE(std::string(c.layout) + " " + c.year + " " + framing);
            fresh();
            python_velocity_file("vel.bin", c.layout, framing, c.year, NP, 2, {"0.5", "1.5"});
            open_velocity("vel.bin", std::string(framing) == "framed");
            BLK1.MBAND = c.mband;
            BLK1.USCL = 2.0f;
            BLK1.VSCL = 3.0f;
            BLK1.WSCL = 4.0f;
            BLK1.ZSCL = 0.5f;
            step(1, 0.0f);
            GETVEL();
            const bool is_long = c.mband == 1;
            for (int n = 1; n <= NP; ++n) {
                EXPECT_EQ(BLKNOD.VEL(1, n), 2.0f * written(0, n, 1));
                EXPECT_EQ(BLKNOD.VEL(2, n), 3.0f * written(0, n, 2));
                EXPECT_EQ(BLKNOD.DEP(n), 0.5f * written(0, n, 3));
                EXPECT_EQ(BLKNOD.DEPFAC(n), written(0, n, 8));
                // What the short layout lacks is 0; levels only in the short layout (scaled).
                EXPECT_EQ(BLKNOD.VEL(3, n), is_long ? 4.0f * written(0, n, 7) : 0.0f);
                EXPECT_EQ(BLKNOD.VEL(4, n), is_long ? written(0, n, 4) : 0.0f);
                EXPECT_EQ(BLKNOD.VEL(5, n), is_long ? written(0, n, 5) : 0.0f);
                EXPECT_EQ(BLKNOD.VEL(6, n), is_long ? written(0, n, 6) : 0.0f);
                EXPECT_EQ(BLKNOD.X3(n), is_long ? 9.0f : 0.5f * written(0, n, 9));
            }
            if (is_long) {
                EXPECT_EQ(BLKTIM.NDF, 6);
            }
            // The layout found on the first record holds for the next one.
            const velfile::Request rq = velocity_file_request();
            EXPECT_EQ(rq.with_year, std::string(c.year) != "none");
            static velfile::Record rec;
            ASSERT_EQ(velfile::read_record(VELOCITY, rq, rec), velfile::Read::Ok);
            EXPECT_EQ(rec.T, 1.5f);
            EXPECT_EQ(rec.year, std::string(c.year) == "none" ? 0 : 2003);
            EXPECT_EQ(rec.vel(1, NP), written(1, NP, 1));
            EXPECT_EQ(rec.rate(1), written(1, 1, 8));
            EXPECT_EQ(velfile::read_record(VELOCITY, rq, rec), velfile::Read::EndOfFile);
            const std::string shown = console_now();
            EXPECT_NE(shown.find("  kestra   file time =   0.5000000    \n"), std::string::npos) << shown;
        }
}

TEST_F(GetvelFileTest, ModelTimeBetweenRecordsGivesTheirInterpolation) {
    hourly("vel.bin", {0.0f, 1.0f, 2.0f});
    step(1, 1.5f);
    GETVEL();
    for (int n = 1; n <= NP; ++n) {
        EXPECT_EQ(BLKNOD.VEL(1, n), (float(10 + n) + float(20 + n)) / 2.0f);
        EXPECT_EQ(BLKNOD.VEL(2, n), -(float(10 + n) + float(20 + n)) / 2.0f);
        EXPECT_EQ(BLKNOD.DEP(n), 3.5f);
    }
    // A shorter step reads nothing and interpolates anew.
    step(2, 1.75f, 900.0f);
    GETVEL();
    EXPECT_EQ(BLKNOD.VEL(1, 1), u_between(1, 2, 1, 0.75f));
    const std::string list = listing();
    EXPECT_NE(list.find(" fcti  0.5000000    \r\n"), std::string::npos) << list;
    EXPECT_NE(list.find(" fcti  0.7500000    \r\n"), std::string::npos);
    const std::string e = echo();
    // Three records read, all in the first step.
    std::size_t reads = 0;
    for (std::size_t p = 0; (p = e.find("VEL FILE READ AT TIME", p)) != std::string::npos; ++p) ++reads;
    EXPECT_EQ(reads, 3u);
    EXPECT_NE(e.find("\r\n     VEL FILE READ AT TIME =      2.00  CORRECTED TIME =       2.00\r\n"), std::string::npos)
        << e;
    // The matching line once the records enclose the model time (the two years on a line of
    // their own), and the line of the interpolation.
    EXPECT_NE(e.find(" tet+(dayofy-1.)*24. ,ttt,hrinc   1.500000       2.000000      0.0000000E+00\r\n"
                     "         2003        2003\r\n  5.5555557E-04   2.000000      0.5000000    \r\n"),
              std::string::npos);
    EXPECT_NE(e.find(" Time from file =   2.000000     current time =   1.500000    \r\n"), std::string::npos);
}

TEST_F(GetvelFileTest, RateOfChangeOfTheDepthFollowsTheTimeWeighting) {
    // Depth 2 + r at hour r, rising 1 m an hour (the rate on file, 1/3600 m/s).
    std::string bytes;
    for (int r = 0; r < 4; ++r) {
        io::ByteWriter w;
        w.r4(float(r)).i4(NP).i4(2003);
        for (int n = 0; n < NP; ++n) w.r4(1.0f).r4(0.0f).r4(2.0f + float(r));
        for (int n = 0; n < NP; ++n) w.r4(0.0f);
        for (int n = 0; n < NP; ++n) w.r4(1.0f / 3600.0f);
        bytes.append(w.bytes().begin(), w.bytes().end());
    }
    testsupport::write_file("vel.bin", bytes);
    BLK1.MBAND = 100;
    open_velocity("vel.bin", false);
    // Half-hour steps, ALTM = 2/1800: the first step starts from the depth half a step's
    // rise earlier (3 - 0.25) and the file's rate: (0.25 ALTM - 1/3600) = 0; every later step
    // takes (change of depth) ALTM - (previous rate).
    const float tets[] = {1.0f, 1.5f, 2.0f, 2.5f};
    const float deps[] = {3.0f, 3.5f, 4.0f, 4.5f};
    const float rates[] = {0.0f, 1.0f / 1800.0f, 0.0f, 1.0f / 1800.0f};
    for (int s = 0; s < 4; ++s) {
        step(s + 1, tets[s], 1800.0f);
        GETVEL();
        EXPECT_FLOAT_EQ(BLKNOD.DEP(2), deps[s]) << s;
        EXPECT_NEAR(BLKNOD.DEPFC2(2), rates[s], 1e-9f) << s;
        EXPECT_FLOAT_EQ(BLKNOD.DEPFAC(2), 1.0f / 3600.0f);
    }
}

TEST_F(GetvelFileTest, ModelTimeAtOrBeforeTheFirstRecordTakesThatRecord) {
    for (float first : {0.0f, 5.0f}) {
        SCOPED_TRACE(first);
        fresh();
        hourly("vel.bin", {first, first + 1.0f});
        step(1, 0.0f, 0.0f);  // a steady first step at hour 0
        GETVEL();
        for (int n = 1; n <= NP; ++n) {
            EXPECT_EQ(BLKNOD.VEL(1, n), float(n));
            EXPECT_EQ(BLKNOD.DEP(n), 2.0f);
            EXPECT_EQ(BLKNOD.DEPFC2(n), 0.0f);  // no rate from a step of no length
        }
    }
}

TEST_F(GetvelFileTest, ShortFileRewindsAndItsTimesAdvanceByTheCycle) {
    struct Case {
        const char* name;
        std::vector<float> hours;
        float tcorr;
        float tet;   // model time of the step looked at
        int r0, r1;  // records it lies between
        float phi;
    };
    // Hourly steps; a cycle is the file's span plus one step.
    const Case cases[] = {
        {"between the last record and the first of the next cycle", {1.0f, 2.0f, 3.0f}, 0.0f, 3.5f, 2, 0, 0.5f},
        {"second cycle", {1.0f, 2.0f, 3.0f}, 0.0f, 5.25f, 1, 2, 0.25f},
        {"first record at hour 0 with a time correction", {0.0f, 1.0f, 2.0f}, 0.5f, 3.0f, 0, 1, 0.5f},
        {"third cycle of a first record at hour 0", {0.0f, 1.0f, 2.0f}, 0.5f, 8.75f, 0, 1, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        hourly("vel.bin", c.hours);
        BLK1.TCORR = c.tcorr;
        int icyc = 1;
        for (float tet = 1.0f; tet < c.tet; tet += 1.0f) {
            step(icyc++, tet);
            GETVEL();
        }
        step(icyc, c.tet);
        GETVEL();
        for (int n = 1; n <= NP; ++n) EXPECT_FLOAT_EQ(BLKNOD.VEL(1, n), u_between(c.r0, c.r1, n, c.phi));
        EXPECT_NE(console_now().find(" VELOCITY FILE REWOUND\n"), std::string::npos);
        EXPECT_NE(echo().find("\r\n VELOCITY FILE REWOUND\r\n"), std::string::npos);
    }
}

TEST_F(GetvelFileTest, FileOfTheNextYearIsMatchedAfterTheYearsHours) {
    for (int32_t iyr : {2003, 2004}) {
        SCOPED_TRACE(iyr);
        fresh();
        BLKTIM.IYR = iyr;
        hourly("vel.bin", {0.0f, 1.0f, 2.0f, 3.0f}, iyr + 1);
        const float year_hours = iyr % 4 == 0 ? 8784.0f : 8760.0f;
        // Day and hour of the model clock that lie 1.5 hours into the file's year.
        BLKTIM.DAYOFY = year_hours / 24.0f + 1.0f;
        step(1, 1.5f);
        GETVEL();
        EXPECT_EQ(BLKNOD.VEL(1, 2), u_between(1, 2, 2, 0.5f));
        // The next step reads on instead of freezing on the shift.
        step(2, 2.5f);
        GETVEL();
        EXPECT_EQ(BLKNOD.VEL(1, 2), u_between(2, 3, 2, 0.5f));
    }
}

TEST_F(GetvelFileTest, FilesThatWouldBeReadWithoutEndStop) {
    struct Case {
        const char* name;
        std::string bytes;  // the velocity file
        int32_t mband;
        float tend, tet, delt;
        const char* message;  // the ERROR line
    };
    const auto raw = [](std::vector<std::vector<uint8_t>> recs) {
        std::string s;
        for (const auto& r : recs) s.append(r.begin(), r.end());
        return s;
    };
    const std::string one = raw({short_record(0.0f, 2003, uniform(1.0f), uniform(0.0f), 2.0f)});
    const std::string two = raw({short_record(5.0f, 2003, uniform(1.0f), uniform(0.0f), 2.0f),
                                 short_record(6.0f, 2003, uniform(1.0f), uniform(0.0f), 2.0f)});
    const Case cases[] = {
        {"half a record", one.substr(0, one.size() / 2), 100, 1.0E10f, 1.0f, 3600.0f,
         "VELOCITY FILE HOLDS NO COMPLETE RECORD IN ITS LAYOUT"},
        {"half a record, mode 1", one.substr(0, one.size() / 2), 101, 1.0E10f, 1.0f, 3600.0f,
         "VELOCITY FILE HOLDS NO COMPLETE RECORD IN ITS LAYOUT"},
        {"every record after the end time", two, 100, 4.0f, 1.0f, 3600.0f,
         "EVERY VELOCITY RECORD LIES AFTER THE END TIME ON FILE"},
        {"one record and a zero step", one, 100, 1.0E10f, 1.0f, 0.0f,
         "A CYCLE OF THE VELOCITY FILE DOES NOT ADVANCE ITS TIMES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        testsupport::write_file("vel.bin", c.bytes);
        open_velocity("vel.bin", false);
        BLK1.MBAND = c.mband;
        BLK1.TEND = c.tend;
        step(1, c.tet, c.delt);
        const testsupport::Outcome s = testsupport::outcome_of([] { GETVEL(); });
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        const std::string expected = std::string(" ERROR -- ") + c.message + "\n STOP in GETVEL\n";
        EXPECT_NE(console_now().find(expected), std::string::npos) << console_now();
    }
}

TEST_F(GetvelFileTest, BadRecordsAndReuseStepsStop) {
    struct Case {
        const char* name;
        int32_t np;             // node count on file
        bool framed_too_short;  // a framed record without the year read after one with it
        int32_t iresl;          // re-use step (0 when the step factorises)
        std::string console;    // part of the console output
        std::string text;       // the stop text ("" for an ERROR line stop)
    };
    const Case cases[] = {
        {"node count differs", 5, false, 0, " np , nv =            3           5\n",
         " No. of nodes in torveq not equal to kestra "},
        {"damaged later record", NP, true, 0, "", "  error reading input velocity file "},
        {"re-use step 0", NP, false, -1, " ERROR -- RS CARD: STEP TO RE-USE OUT OF RANGE:           0\n", ""},
        {"re-use of a step never saved", NP, false, 2, "", "  Error reading generated velocity file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        std::vector<std::vector<uint8_t>> recs = {short_record(0.0f, 2003, std::vector<float>(std::size_t(c.np), 1.0f),
                                                               std::vector<float>(std::size_t(c.np), 0.0f), 2.0f),
                                                  short_record(2.0f, 2003, uniform(1.0f), uniform(0.0f), 2.0f)};
        bool framed = c.framed_too_short;
        if (framed) recs[1].resize(recs[1].size() - 8);
        std::string bytes;
        for (const auto& r : recs) {
            if (framed) {
                io::ByteWriter w;
                w.i4(int32_t(r.size()));
                bytes.append(w.bytes().begin(), w.bytes().end());
            }
            bytes.append(r.begin(), r.end());
            if (framed) {
                io::ByteWriter w;
                w.i4(int32_t(r.size()));
                bytes.append(w.bytes().begin(), w.bytes().end());
            }
        }
        testsupport::write_file("vel.bin", bytes);
        open_velocity("vel.bin", framed);
        BLK1.MBAND = 100;
        if (c.iresl != 0) {
            BLKSAV.ISAV(1) = 0;
            BLKSAV.ISAVA(1) = 0;
            BLKSAV.IRESL(1) = c.iresl < 0 ? 0 : c.iresl;
        }
        step(1, 1.0f);
        const testsupport::Outcome s = testsupport::outcome_of([] { GETVEL(); });
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        if (!c.text.empty()) {
            EXPECT_EQ(s.message, c.text);
        }
        if (!c.console.empty()) {
            EXPECT_NE(console_now().find(c.console), std::string::npos) << console_now();
        }
    }
}

TEST_F(GetvelFileTest, ReuseStepTakesTheHydrodynamicsSavedWithItsFactorisation) {
    hourly("vel.bin", {0.0f, 1.0f, 2.0f, 3.0f, 4.0f});
    // The first two time steps factorise and keep their hydrodynamics; the third and fourth
    // re-use the first one's factorisation, the fifth the second one's.
    BLKSAV.ISAV(1) = 1;
    BLKSAV.ISAVA(1) = 1;
    step(1, 0.5f);
    GETVEL();
    const float u1 = BLKNOD.VEL(1, 2), d1 = BLKNOD.DEP(2);
    step(2, 1.5f);
    GETVEL();
    const float u2 = BLKNOD.VEL(1, 2);
    EXPECT_NE(u1, u2);
    BLKSAV.ISAV(1) = 0;
    BLKSAV.ISAVA(1) = 0;
    for (int32_t icyc : {3, 4, 5}) {
        BLKSAV.IRESL(1) = icyc == 5 ? 2 : 1;
        step(icyc, 0.5f + float(icyc - 1));
        GETVEL();
        EXPECT_EQ(BLKNOD.VEL(1, 2), icyc == 5 ? u2 : u1) << icyc;
        if (icyc < 5) {
            EXPECT_EQ(BLKNOD.DEP(2), d1);
        }
    }
}

// A re-use step writes no snapshot, so the snapshots are found by the step that saved them:
// save at step 1, re-use it at step 2, save at step 3, then re-use step 3 and step 1 again.
TEST_F(GetvelFileTest, ReuseFindsTheSnapshotOfItsStepAfterEarlierReuseSteps) {
    hourly("vel.bin", {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    const auto save = [](bool yes) {
        BLKSAV.ISAV(1) = yes ? 1 : 0;
        BLKSAV.ISAVA(1) = yes ? 1 : 0;
    };
    float u[4] = {};
    save(true);
    step(1, 0.5f);
    GETVEL();
    u[1] = BLKNOD.VEL(1, 2);
    save(false);
    BLKSAV.IRESL(1) = 1;
    step(2, 1.5f);
    GETVEL();
    EXPECT_EQ(BLKNOD.VEL(1, 2), u[1]);
    save(true);
    step(3, 2.5f);
    GETVEL();
    u[3] = BLKNOD.VEL(1, 2);
    EXPECT_NE(u[3], u[1]);
    save(false);
    const int32_t reused[] = {3, 1, 3};
    for (int32_t i = 0; i < 3; ++i) {
        BLKSAV.IRESL(1) = reused[i];
        step(4 + i, 3.5f + float(i));
        const testsupport::Outcome o = testsupport::outcome_of([] { GETVEL(); });
        ASSERT_FALSE(o.stopped) << "step " << 4 + i << ": " << o.message;
        EXPECT_EQ(BLKNOD.VEL(1, 2), u[reused[i]]) << "step " << 4 + i;
    }
}

TEST_F(GetvelFileTest, ModeOneKeepsTheFirstRecordWithItsProfileOnColumns) {
    one_column();
    BLK1.VMIN = 0.3f;
    BLK1.VPOWER = 1.0f / 7.0f;
    python_velocity_file("vel.bin", "long", "raw", "2003", NP, 0, {"7", "8"});
    open_velocity("vel.bin", false);
    BLK1.MBAND = 1;
    for (int32_t icyc = 1; icyc <= 3; ++icyc) {
        step(icyc, float(icyc) * 10.0f);
        GETVEL();
        // Simpson's rule over the column gives back the surface node's depth-averaged u.
        EXPECT_NEAR(column_mean(1), written(0, 1, 1), 1e-3f);
        for (int n = 2; n <= 3; ++n) {
            EXPECT_EQ(BLKNOD.DEP(n), written(0, 1, 3));  // the surface node's depth and rate
            EXPECT_EQ(BLKNOD.DEPFAC(n), written(0, 1, 8));
            EXPECT_EQ(BLKNOD.VEL(3, n), 0.0f);
        }
        EXPECT_EQ(BLKNOD.VEL(3, 1), written(0, 1, 7));
    }
    const std::string e = echo();
    EXPECT_NE(e.find(" Time ONLY file =   7.000000     current time =   30.00000    \r\n"), std::string::npos) << e;
}

}  // namespace

// Record times that are not numbers or go back within a pass of the file stop the run naming
// the record; a final record cut short is said on the console before the file is rewound.
TEST_F(GetvelFileTest, RecordTimesOutOfOrderStopAndAShortLastRecordIsSaid) {
    struct Case {
        const char* name;
        std::vector<float> hours;
        std::string error;  // "" when the run goes on
    } cases[] = {
        {"time going back",
         {0.0f, 1.0f, 0.5f, 3.0f},
         "VELOCITY FILE RECORD 3 OF ITS PASS: TIME 0.5 GOES BACK FROM THE RECORD BEFORE (1)"},
        {"time not a number", {0.0f, std::nanf(""), 3.0f}, "VELOCITY FILE RECORD 2 OF ITS PASS: TIME IS NOT A NUMBER"},
        {"equal times", {0.0f, 1.0f, 1.0f, 3.0f}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        hourly("vel.bin", c.hours);
        BLK1.TEND = 1.0E10f;
        step(1, 2.5f);
        const testsupport::Outcome s = testsupport::outcome_of([] { GETVEL(); });
        if (c.error.empty()) {
            EXPECT_FALSE(s.stopped) << console_now();
            continue;
        }
        ASSERT_TRUE(s.stopped);
        EXPECT_EQ(s.status, 1);
        const std::string expected = " ERROR -- " + c.error + "\n STOP in GETVEL\n";
        EXPECT_NE(console_now().find(expected), std::string::npos) << console_now();
    }

    // Three whole records and half of a fourth: the model time after the last whole record
    // reads the cut record, says so, and goes on with the file's next cycle.
    fresh();
    std::vector<std::vector<uint8_t>> recs;
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) recs.push_back(short_record(t, 2003, uniform(1.0f), uniform(0.0f), 2.0f));
    recs.back().resize(recs.back().size() / 2);
    write_raw_file("vel.bin", recs);
    BLK1.MBAND = 100;
    open_velocity("vel.bin", false);
    BLK1.TEND = 1.0E10f;
    step(1, 2.5f);
    const testsupport::Outcome s = testsupport::outcome_of([] { GETVEL(); });
    EXPECT_FALSE(s.stopped) << s.message << console_now();
    EXPECT_NE(
        console_now().find(" VELOCITY FILE ENDS WITH A RECORD SHORTER THAN ITS LAYOUT, AFTER RECORD 3 OF ITS PASS\n"
                           " VELOCITY FILE REWOUND\n"),
        std::string::npos)
        << console_now();
}
