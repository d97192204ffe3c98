// Sand transport capacity: the three formulas against an independent evaluation in 8-byte
// reals (sandcap_check.py), their law switches and stops, the class passes, and SEDIMENT's
// node loop over wet and dry lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/processes/sandcap.hpp"
#include "model/processes/sediment.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

constexpr float NU20 = 1.0110892e-6f;  // the viscosity at 20 degrees C

struct Sand {
    const char* formula;  // "AW", "VR", "BR"
    float U, h, n, d35, d50, d90;
    std::vector<float> classes;  // mm; one class of diameter d50 when empty
};

// The block values of a case: quartz sand, porosity 0.4.
void set_sand(const Sand& c) {
    Blksnd& s = BLKSND;
    s.SGSAND = 2.65f;
    s.GRAV = 9.807f;
    s.RHOWS = 1000.0f;
    s.VISC = c.n;
    s.SNDW3 = c.d35;
    s.D50S = c.d50;
    s.D90S = c.d90;
    s.SNDW1 = 0.4f;
    s.SCAPMX = 0.6f * 2.65f / (0.4f + 0.6f * 2.65f);
    s.SANDCAP.fill(-1.0f);
    s.DSAND.fill(0.0f);
    if (c.classes.empty()) {
        s.DSAND(1) = c.d50;
        s.ISANDC(1) = s.ISANDC(2) = 1;
    } else {
        for (std::size_t j = 0; j < c.classes.size(); ++j) s.DSAND(long(j) + 1) = c.classes[j];
        s.ISANDC(1) = 1;
        s.ISANDC(2) = int32_t(c.classes.size());
    }
}

float capacity(const Sand& c, float& ustar) {
    const std::string f = c.formula;
    ustar = -1.0f;
    if (f == "AW") return ACKWHT(c.U, c.h, NU20, ustar);
    if (f == "VR") return SANDCAP1(c.U, c.h, NU20, ustar);
    return SANDCAP2(c.U, c.h, NU20, ustar);
}

// The script's lines for the cases, one result line per case.
std::vector<std::vector<double>> independent(const std::vector<Sand>& cases) {
    std::string in;
    for (const Sand& c : cases) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s %.9g %.9g %.9g %.9g %.9g %.9g 2.65 %.9g 9.807", c.formula, c.U, c.h, c.n,
                      c.d35, c.d50, c.d90, NU20);
        in += buf;
        for (float d : c.classes) {
            std::snprintf(buf, sizeof buf, " %.9g", d);
            in += buf;
        }
        in += '\n';
    }
    testsupport::ScratchDir dir("sandcap_check");
    const auto r = testsupport::run_program(
        VORDELMAX_PYTHON, {std::string(VORDELMAX_SOURCE_DIR) + "/tests/model/processes/sandcap_check.py"}, dir.path(),
        in);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<double>> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream w(line);
        std::vector<double> v;
        std::string word;
        while (w >> word) v.push_back(word == "stop" ? -1.0 : std::stod(word));
        out.push_back(v);
    }
    EXPECT_EQ(out.size(), cases.size());
    return out;
}

// 4-byte arithmetic of powers near thresholds: a relative tolerance, an absolute floor.
void expect_close(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 3e-4 * std::fabs(want) + 1e-12) << what;
}

TEST(SandCapacity, FormulasMatchAnIndependentEvaluation) {
    const std::vector<float> two = {0.15f, 0.3f};
    const std::vector<Sand> cases = {
        // Ackers-White: the reference case; fine and coarse grains (D_gr above 60: the fixed
        // exponents); flow below the mobility threshold; no Manning coefficient.
        {"AW", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"AW", 0.6f, 5.0f, 0.03f, 0.1f, 0.12f, 0.2f, {}},
        {"AW", 2.0f, 3.0f, 0.025f, 3.0f, 3.5f, 6.0f, {}},
        {"AW", 0.05f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"AW", 1.0f, 2.0f, 0.0f, 0.18f, 0.2f, 0.4f, {}},
        {"AW", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, two},
        // Van Rijn: the reference case (transport stage above 3); stage below 3 with and
        // without suspended load (speed above and below the critical speed of about 0.35 m/s);
        // every Shields range and both critical-speed laws; no flow.
        {"VR", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"VR", 0.4f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"VR", 0.3f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"VR", 0.8f, 1.5f, 0.02f, 0.1f, 0.12f, 0.3f, {}},
        {"VR", 1.2f, 3.0f, 0.025f, 0.5f, 0.6f, 1.2f, {}},
        {"VR", 1.5f, 4.0f, 0.03f, 1.2f, 1.5f, 1.9f, {}},
        {"VR", 0.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"VR", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, two},
        // Brownlie: the reference case; uniform sand (deviation 1); flow below the grain
        // Froude threshold; no Manning coefficient (zero slope).
        {"BR", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"BR", 1.0f, 2.0f, 0.02f, 0.2f, 0.2f, 0.2f, {}},
        {"BR", 0.2f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}},
        {"BR", 1.0f, 2.0f, 0.0f, 0.18f, 0.2f, 0.4f, {}},
        {"BR", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, two},
        // Brownlie in a torrent: the total and both class capacities over the cap.
        {"BR", 20.0f, 0.5f, 0.05f, 0.18f, 0.2f, 0.4f, two},
    };
    const auto want = independent(cases);
    ASSERT_EQ(want.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Sand& c = cases[i];
        const std::string what = std::string(c.formula) + " case " + std::to_string(i);
        set_sand(c);
        float ustar = 0.0f;
        const float total = capacity(c, ustar);
        ASSERT_EQ(want[i].size(), 2 + c.classes.size()) << what;
        expect_close(total, want[i][0], what + " total");
        expect_close(ustar, want[i][1], what + " shear velocity");
        if (c.classes.empty()) {
            EXPECT_EQ(BLKSND.SANDCAP(1), total) << what;
        }
        for (std::size_t j = 0; j < c.classes.size(); ++j)
            expect_close(BLKSND.SANDCAP(long(j) + 1), want[i][2 + j], what + " class " + std::to_string(j + 1));
    }
    // The reference case in ppm, for the report.
    for (const char* f : {"AW", "VR", "BR"}) {
        const Sand c{f, 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}};
        set_sand(c);
        float ustar;
        RecordProperty(std::string("capacity_ppm_") + f, std::to_string(capacity(c, ustar) * 1e6f));
    }
}

TEST(SandCapacity, TwoClassesShareThePassOneTotal) {
    for (const char* f : {"AW", "VR", "BR"}) {
        const Sand c{f, 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {0.15f, 0.3f}};
        set_sand(c);
        float ustar;
        const float total = capacity(c, ustar);
        EXPECT_GT(total, 0.0f) << f;
        EXPECT_NEAR(BLKSND.SANDCAP(1) + BLKSND.SANDCAP(2), total, 1e-6f * total) << f;
        // Finer sand is carried more.
        EXPECT_GT(BLKSND.SANDCAP(1), BLKSND.SANDCAP(2)) << f;
        EXPECT_EQ(BLKSND.SANDCAP(3), -1.0f) << f;
    }
    // No transport in any class leaves every class at 0 (no 0/0).
    const Sand still{"AW", 0.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {0.15f, 0.3f}};
    set_sand(still);
    float ustar;
    EXPECT_EQ(capacity(still, ustar), 0.0f);
    EXPECT_EQ(BLKSND.SANDCAP(1), 0.0f);
    EXPECT_EQ(BLKSND.SANDCAP(2), 0.0f);
}

TEST(SandCapacity, ClassesOverTheCapShareTheCappedTotalEqually) {
    // Two Brownlie classes in a torrent: each class formula gives far more than the cap, so
    // each class is capped before the classes share the (capped) total, which they then share
    // equally; scaled by their uncapped values the finer class would take the larger share.
    const Sand c{"BR", 20.0f, 0.5f, 0.05f, 0.18f, 0.2f, 0.4f, {0.15f, 0.3f}};
    set_sand(c);
    float ustar;
    const float total = capacity(c, ustar);
    const float cap = BLKSND.SCAPMX;
    EXPECT_EQ(total, cap);
    // Each class on its own, uncapped (the same d90/d50, so the same deviation): well over the
    // cap, and not equal.
    float alone[2];
    for (int j = 0; j < 2; ++j) {
        const float d = c.classes[std::size_t(j)];
        const Sand one{"BR", c.U, c.h, c.n, c.d35, d, 2.0f * d, {}};
        set_sand(one);
        BLKSND.SCAPMX = 1.0e30f;
        alone[j] = capacity(one, ustar);
        EXPECT_GT(alone[j], 10.0f * cap) << j;
    }
    EXPECT_GT(alone[0], 1.05f * alone[1]);
    set_sand(c);
    capacity(c, ustar);
    EXPECT_FLOAT_EQ(BLKSND.SANDCAP(1), 0.5f * cap);
    EXPECT_FLOAT_EQ(BLKSND.SANDCAP(2), 0.5f * cap);
}

TEST(SandCapacity, VanRijnStopsOnGrainSizesOutsideItsRange) {
    struct Case {
        float d50;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {0.03f, 110, " is too small ## "},  // dimensionless grain size 0.75
        {0.08f, 111, " is too small ## "},  // D* 2, but d50 below 0.1 mm
        {2.5f, 114, " is too large ## "},
    };
    for (const Case& c : cases) {
        set_sand({"VR", 1.0f, 2.0f, 0.02f, c.d50, c.d50, 2.0f * c.d50, {}});
        std::ostringstream console;
        io::set_console(nullptr, &console);
        int status = -1;
        try {
            float ustar;
            SANDCAP1(1.0f, 2.0f, NU20, ustar);
        } catch (const io::Stop& s) {
            status = s.status;
        }
        io::set_console(nullptr, nullptr);
        EXPECT_EQ(status, c.code) << c.d50;
        EXPECT_EQ(console.str(), "\n ## non dimensional grain size" + std::string(c.text) + "\n") << c.d50;
    }
}

class SedimentNodes : public ::testing::Test {
protected:
    // Four surface nodes; node 4 heads a line of three nodes (5, 6, 7 below it).
    void SetUp() override {
        BLK1.NPSURF = 4;
        BLK1.NP = 7;
        BLKLOD.DSET = 0.05f;
        Blknod& nod = BLKNOD;
        for (int n = 1; n <= 7; ++n) {
            nod.NDEP(n) = 1;
            nod.NBELOW(n) = 0;
            nod.DEP(n) = 2.0f;
            nod.VEL(1, n) = 0.6f;
            nod.VEL(2, n) = 0.8f;
            BLKSND.VISCN(n) = NU20;
            BLKSND.SNDREL(n) = 77.0f;
            BLKSED.USTAR(n) = 0.5f;
        }
        BLKSND.SNDREL(0) = 77.0f;
        nod.DEP(2) = 0.05f;  // dry: at the drying depth
        nod.VEL(1, 3) = nod.VEL(2, 3) = 0.0f;
        nod.NDEP(4) = 3;
        nod.NBELOW(4) = 5;
        nod.VEL(1, 4) = 5.0f;  // the surface current is not the one used
        nod.VEL(1, 6) = 0.0f;  // bottom node 5 + 3 - 1 = 7 carries speed 1
        set_sand({"AW", 1.0f, 2.0f, 0.02f, 0.18f, 0.2f, 0.4f, {}});
    }
};

TEST_F(SedimentNodes, WetLinesGetTheTotalInPpmDryLinesKeepTheirs) {
    for (int32_t mode : {1, 2, 3}) {
        BLKSND.SMODE = mode;
        BLKSND.SNDW1 = 0.0f;  // porosity 0.4 from the first call on
        SEDIMENT();
        EXPECT_FLOAT_EQ(BLKSND.SCAPMX, 0.6f * 2.65f / (0.4f + 0.6f * 2.65f));
        float ustar;
        const float want = (mode == 1   ? ACKWHT(1.0f, 2.0f, NU20, ustar)
                            : mode == 2 ? SANDCAP1(1.0f, 2.0f, NU20, ustar)
                                        : SANDCAP2(1.0f, 2.0f, NU20, ustar));
        EXPECT_EQ(BLKSND.SNDREL(1), want * 1e6f) << mode;
        EXPECT_EQ(BLKSED.USTAR(1), ustar) << mode;
        EXPECT_EQ(BLKSND.SNDREL(2), 77.0f) << mode;  // dry
        EXPECT_EQ(BLKSED.USTAR(2), 0.5f) << mode;
        EXPECT_EQ(BLKSND.SNDREL(3), 0.0f) << mode;         // still water
        EXPECT_EQ(BLKSND.SNDREL(7), want * 1e6f) << mode;  // the column's bottom node
        EXPECT_EQ(BLKSND.SNDREL(4), 77.0f) << mode;
        EXPECT_EQ(BLKSND.SNDREL(0), 77.0f) << mode;  // the fall velocity is not touched
        for (int n = 1; n <= 7; ++n) BLKSND.SNDREL(n) = 77.0f;
    }
}

TEST_F(SedimentNodes, AnUnknownFormulaStops) {
    BLKSND.SMODE = 0;
    std::ostringstream console;
    io::set_console(nullptr, &console);
    int status = -1;
    try {
        SEDIMENT();
    } catch (const io::Stop& s) {
        status = s.status;
    }
    io::set_console(nullptr, nullptr);
    EXPECT_EQ(status, 8100 % 256);
    EXPECT_EQ(console.str(), "\n error in specifying smode \n STOP in SEDIMENT - error in specifying smode\n");
}

}  // namespace
