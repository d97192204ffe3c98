// Element matrices and right-hand sides of the width-averaged vertical slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "io/channels.hpp"
#include "io/stop.hpp"
#include "linearisation.hpp"
#include "model/common/blksed.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/coefv.hpp"
#include "test_support.hpp"

namespace {

using namespace coeftest;

void coefv(int32_t n, int32_t mode) { model::COEFV(n, mode); }

constexpr double TH = 0.4;  // plan direction of the parent channel

// Node n at distance X along the channel direction and elevation z, bed ao, depth dep, in a
// trapezoidal channel of bottom width 3 and side slopes 0.5 + 1.
void slice_node(int n, double X, double z, float ao, float dep) {
    set_node(n, 7.0 + std::cos(TH) * X, -3.0 + std::sin(TH) * X);
    BLKXYZ.CORD(n, 3) = z;
    BLKNOD.AO(n) = ao;
    BLKNOD.DEP(n) = dep;
    BLKNOD.WIDTH(n) = 3.0f;
    BLKNOD.SS1(n) = 0.5f;
    BLKNOD.SS2(n) = 1.0f;
}

// Element 1: the top slice of a 10 m channel element, bed at -2 and depth 2 (level bed) or a
// sloping bed and changing depth; 8 nodes, or the 6-node slice of a layer where the far
// column has ended. Then the geometry pass.
int slice(bool six, bool level = true, int32_t imat = 5001) {
    const float ao1 = -2.0f, ao2 = level ? -2.0f : -2.5f;
    const float d1 = level ? 2.0f : 1.8f, d2 = level ? 2.0f : 2.6f;
    BLK1.ELEV = 0.0f;
    if (!six) {
        slice_node(1, 0, 0, ao1, d1);
        slice_node(2, 0, ao1 / 2, ao1, d1);
        slice_node(3, 0, ao1, ao1, d1);
        slice_node(4, 5, (ao1 + ao2) / 2, (ao1 + ao2) / 2, (d1 + d2) / 2);
        slice_node(5, 10, ao2, ao2, d2);
        slice_node(6, 10, ao2 / 2, ao2, d2);
        slice_node(7, 10, 0, ao2, d2);
        slice_node(8, 5, 0, (ao1 + ao2) / 2, (d1 + d2) / 2);
    } else {
        // Layer 2 at a deeper near end: column a from -2 to -4, the far column ended at -2.
        for (int n = 1; n <= 6; ++n) BLKNOD.DEP(n) = 4.0f;
        slice_node(1, 0, -2, -4.0f, 4.0f);
        slice_node(2, 0, -3, -4.0f, 4.0f);
        slice_node(3, 0, -4, -4.0f, 4.0f);
        slice_node(4, 5, -3, -3.0f, 3.0f);
        slice_node(5, 10, -2, -2.0f, 2.0f);
        slice_node(6, 5, -2, -3.0f, 3.0f);
    }
    const int ncn = six ? 6 : 8;
    for (int j = 1; j <= ncn; ++j) BLKNOD.NOP(1, j) = j;
    BLKNOD.IMAT(1) = imat;
    BLKNOD.NETYP(1) = 15;
    BLKNOD.NCORN(1) = ncn;
    coefv(1, 0);
    return ncn;
}

std::vector<int32_t> nodes_of(int ncn) {
    std::vector<int32_t> v;
    for (int n = 1; n <= ncn; ++n) v.push_back(n);
    return v;
}

TEST(Coefv, SpecialCodesGetNothingInAnyMode) {
    // Two-dimensional elements of codes 900-999 (900 itself has no material type) and slices
    // whose code ends above 900: zero matrix and right-hand sides, nothing in R1.
    for (int32_t imat : {900, 904, 950, 997, 999, 5950})
        for (int32_t mode : {0, 1, 2, 3}) {
            reset_state(2);
            unit_square();
            BLKNOD.IMAT(1) = imat;
            for (int n = 1; n <= 8; ++n) {
                BLKNOD.CONC(1, n) = float(n);
                BLKNOD.VEL(1, n) = 0.5f;
            }
            BLKLOD.ELLOAD(1, 1) = 3.0f;
            for (int i = 1; i <= 8; ++i) {
                for (int k = 1; k <= 2; ++k) BLKEST.F(i, k) = 9.0f;
                for (int j = 1; j <= 8; ++j) BLKEST.ESTIFM(i, j) = 9.0f;
            }
            coefv(1, mode);
            const std::string what = "IMAT " + std::to_string(imat) + " mode " + std::to_string(mode);
            EXPECT_EQ(BLK1.NCN, 8) << what;
            for (int i = 1; i <= 8; ++i) {
                EXPECT_EQ(BLKNOD.RHO(i), 1001.04f) << what;
                EXPECT_EQ(BLKSOL.R1(i, 1), 0.0f) << what;
                for (int k = 1; k <= 2; ++k) EXPECT_EQ(BLKEST.F(i, k), 0.0f) << what;
                for (int j = 1; j <= 8; ++j) EXPECT_EQ(BLKEST.ESTIFM(i, j), 0.0f) << what;
            }
            EXPECT_EQ(BLKLOD.AREA2(1), 0.0f) << what;
        }
}

TEST(Coefv, MatrixIsTheLinearisationOfTheResidual) {
    enum Setting { Flow, Conservative, Inflow, Transient, Settling, Stratified, Transformed, Curved, Loads };
    const char* names[] = {"flow",       "icnsv 1", "inflow", "transient", "settling",
                           "stratified", "inotr 0", "curved", "loads"};
    for (bool six : {false, true})
        for (int s = Flow; s <= Loads; ++s) {
            reset_state(2);
            const int ncn = slice(six, false, s == Curved ? 5101 : 5001);
            for (int n = 1; n <= ncn; ++n) {
                BLKNOD.VEL(1, n) = float((0.3 + 0.02 * n) * std::cos(TH));
                BLKNOD.VEL(2, n) = float((0.3 + 0.02 * n) * std::sin(TH));
                BLKNOD.VEL(3, n) = float(1e-3 * (n % 3));
                BLKNOD.DEPFAC(n) = float(1e-4 * n);
                BLKNOD.CONC(1, n) = float(std::sin(1.3 * n) + 2.0);
                BLKNOD.CONC(2, n) = float(15.0 + BLKXYZ.CORD(n, 3));
            }
            BLKNOD.DIFF(1, 3) = 0.01f;
            switch (Setting(s)) {
                case Flow: break;
                case Conservative: BLKTIM.ICNSV = 1; break;
                case Inflow: BLKLOD.EINFL(1) = 0.02f; break;
                case Transient:
                    BLK1.DELT = 100.0f;
                    BLK1.ALTM = 0.02f;
                    BLKTIM.TRANS = 1.0f;
                    for (int n = 1; n <= ncn; ++n) BLKNOD.VDOT(1, n) = 0.01f * n;
                    break;
                case Settling:
                    // Cohesive sediment settles through the slice; its rate enters the matrix.
                    BLKCON.ITYPQ(1) = 12;
                    BLKCON.ISSED = 1;
                    BLKCON.IQLST(1, 1) = -1;
                    for (int n = 1; n <= ncn; ++n) BLKSED.VDEPR(n) = -2e-4f * float(1 + n % 2);
                    break;
                case Stratified:
                    // Salinity rising downwards: stable water reduces the vertical diffusion.
                    BLKCON.ITYPQ(2) = 14;
                    BLKCON.ISALIN = 2;
                    BLKCON.NQG = 1;
                    for (int n = 1; n <= ncn; ++n) BLKNOD.CONC(2, n) = float(10.0 - 3.0 * BLKXYZ.CORD(n, 3));
                    break;
                case Transformed: BLKTIM.INOTR = 0; break;
                case Curved: break;
                case Loads: BLKLOD.ELLOAD(1, 1) = 0.4f; break;
            }
            expect_linearisation([] { coefv(1, 1); }, nodes_of(ncn), 1,
                                 std::string(six ? "6 nodes " : "8 nodes ") + names[s]);
        }
}

// A dry slice (no depth at its corners) and one whose bed lies at the reference surface:
// matrix and right-hand sides stay finite, both depths taken as at least 0.001.
TEST(Coefv, DrySlicesStayFinite) {
    for (int c = 0; c < 2; ++c) {
        reset_state();
        const int ncn = slice(false);
        for (int n = 1; n <= ncn; ++n) {
            BLKNOD.CONC(1, n) = float(1 + n);
            BLKNOD.VEL(1, n) = 0.1f;
            if (c == 0) BLKNOD.DEP(n) = 0.0f;
            else BLKNOD.AO(n) = BLK1.ELEV;
        }
        coefv(1, 1);
        for (int i = 1; i <= ncn; ++i) {
            EXPECT_TRUE(std::isfinite(BLKEST.F(i, 1))) << c << " node " << i;
            for (int j = 1; j <= ncn; ++j) EXPECT_TRUE(std::isfinite(BLKEST.ESTIFM(i, j))) << c;
        }
        for (int k = 1; k <= 1; ++k) EXPECT_TRUE(std::isfinite(BLKLOD.EMASS(1, k))) << c;
    }
}

// A slice over a bed falling from 2 to 3 m below the reference surface, its present depth 1.3
// times the reference depth, in a current that follows the stretched levels: along the slice
// U = 0.3 and upwards W = U z_x, z_x = b_x (1 - 1.3) the slope of every present level. The
// relative vertical velocity W* is then 0, and a concentration that varies only with the
// reference elevation is carried along its own levels: without diffusion or sources it has no
// residual (with the slope term's sign turned, W* = 2 U Zr z_x carries it across them).
TEST(Coefv, CurrentAlongTheStretchedLevelsCarriesNothingAcrossThem) {
    const double ratio = 1.3, U = 0.3, ao1 = -2.0, ao2 = -3.0;
    const double bx = (ao2 - ao1) / 10.0, zx = bx * (1.0 - ratio);
    reset_state(1);
    BLK1.ELEV = 0.0f;
    const auto node = [&](int n, double X, double depth_share) {
        const double ao = ao1 + (ao2 - ao1) * X / 10.0;
        slice_node(n, X, ao * depth_share, float(ao), float(ratio * -ao));
    };
    node(1, 0, 0.0);
    node(2, 0, 0.5);
    node(3, 0, 1.0);
    node(4, 5, 1.0);
    node(5, 10, 1.0);
    node(6, 10, 0.5);
    node(7, 10, 0.0);
    node(8, 5, 0.0);
    for (int j = 1; j <= 8; ++j) BLKNOD.NOP(1, j) = j;
    BLKNOD.IMAT(1) = 5001;
    BLKNOD.NETYP(1) = 15;
    BLKNOD.NCORN(1) = 8;
    coefv(1, 0);
    BLKTIM.IDIFF = 0;
    BLKTIM.ICNSV = 0;
    BLKNOD.DIFF(1, 1) = 0.0f;
    BLKNOD.DIFF(1, 3) = 0.0f;
    BLKNOD.DMIN(1, 1) = 0.0f;
    for (int n = 1; n <= 8; ++n) {
        BLKNOD.VEL(1, n) = float(U * std::cos(TH));
        BLKNOD.VEL(2, n) = float(U * std::sin(TH));
        BLKNOD.VEL(3, n) = float(U * zx);
        BLKNOD.CONC(1, n) = float(1.0 + 0.3 * BLKXYZ.CORD(n, 3));
    }
    coefv(1, 2);
    double worst = 0.0;
    for (int i = 1; i <= 8; ++i) worst = std::max(worst, double(std::fabs(BLKEST.F(i, 1))));
    // W* C_z integrated over the slice, were W* 2 U Zr z_x: about 2 x 0.3 x 2.5 x 0.03 x 0.3 x 25.
    const double wrong = 2.0 * U * 2.5 * std::fabs(zx) * 0.3 * 25.0;
    EXPECT_LT(worst, 1e-4 * wrong);
}

// Short-wave heating: 60 % of the step's short-wave energy Q, attenuated as exp(-k depth), over
// the heat capacity 4178.127 and the step, absorbed where the channel widens upwards. Summed over
// the nodes, the slice's right-hand sides gain the heat over the section between the bed and the
// surface: (0.6 Q / (4178.127 dt)) (SS1 + SS2) L (1 - exp(-k D)) / k (D for k = 0), with the
// side slopes 0.5 + 1, length 10 and depth 2 of the level slice. A steady step (the heating
// then spread over a day) leaves the heat budget's own terms out.
TEST(Coefv, ShortWaveHeatingMatchesItsFormula) {
    const double Q = 1.2e6, dt = 86400.0, D = 2.0, L = 10.0, slopes = 1.5;
    for (float k : {0.0f, 0.5f}) {
        double sums[2] = {0.0, 0.0};
        for (int with_sun = 0; with_sun < 2; ++with_sun) {
            reset_state(1);
            const int ncn = slice(false);
            BLKCON.ITYPQ(1) = 11;
            BLKCON.ITEMP = 1;
            BLKTIM.METSW = 1;
            BLKCON.EXTSOL = k;
            BLKTIM.SOLARQ(1) = with_sun ? float(Q) : 0.0f;
            BLK1.DELT = 0.0f;
            for (int n = 1; n <= ncn; ++n) BLKNOD.CONC(1, n) = 15.0f;
            coefv(1, 2);
            for (int i = 1; i <= ncn; ++i) sums[with_sun] += BLKEST.F(i, 1);
        }
        const double depth_part = k == 0.0f ? D : (1.0 - std::exp(-double(k) * D)) / double(k);
        const double expected = 0.6 * Q / (4178.127 * dt) * slopes * L * depth_part;
        EXPECT_NEAR(sums[1] - sums[0], expected, 2e-3 * expected) << "extinction " << k;
    }
}

TEST(Coefv, WidthWeightedAreaIsTheTrapezoidsSectionTimesLength) {
    // Bottom width 3, top width 6, depth 2, 10 m long: AREA2 = 10 x 9; with C = 1, EMASS too.
    for (int32_t imat : {5001, 5101}) {
        reset_state();
        slice(false, true, imat);
        EXPECT_NEAR(BLKNOD.AREA(1), 10.0f, 1e-5f);
        EXPECT_NEAR(BLKNOD.TH(1), float(TH), 1e-6f);
        for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = 1.0f;
        coefv(1, 1);
        EXPECT_NEAR(BLKLOD.AREA2(1), 90.0f, 1e-4f) << imat;
        EXPECT_NEAR(BLKLOD.EMASS(1, 1), 90.0, 1e-4) << imat;
        EXPECT_EQ(BLKLOD.AREA3(1), 0.0f);
    }
}

TEST(Coefv, LinearFieldAlongTheChannelLeavesNoInteriorResidual) {
    // Constant diffusion along a level channel, C linear in x: the residual vanishes at the
    // slice's mid-nodes, top and bottom (their weights have no end flux).
    for (bool six : {false, true}) {
        reset_state();
        const int ncn = slice(six);
        BLKTIM.IDIFF = 0;
        for (int n = 1; n <= ncn; ++n) {
            const double X = std::cos(TH) * (BLKXYZ.CORD(n, 1) - 7.0) + std::sin(TH) * (BLKXYZ.CORD(n, 2) + 3.0);
            BLKNOD.CONC(1, n) = float(1.0 - X / 10.0);
        }
        coefv(1, 1);
        for (int i : six ? std::vector<int>{} : std::vector<int>{4, 8}) EXPECT_NEAR(BLKEST.F(i, 1), 0.0f, 1e-5f) << i;
        // The end fluxes balance: what leaves at x = 0 enters at x = L.
        double sum = 0.0;
        for (int i = 1; i <= ncn; ++i) sum += BLKEST.F(i, 1);
        EXPECT_NEAR(sum, 0.0, 1e-5) << ncn;
    }
}

TEST(Coefv, TransformedFormUsesTheUntransformedEquationNotedOnce) {
    testsupport::ScratchDir dir{"coefv_note"};
    dir.enter();
    float plain[8][9];
    for (int32_t inotr : {1, 0}) {
        reset_state();
        slice(false, false);
        for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = float(n);
        BLKTIM.INOTR = inotr;
        BLK1.LOUT = 6;
        io::open(6, "listing.txt");
        coefv(1, 1);
        coefv(1, 2);
        io::close(6);
        for (int i = 1; i <= 8; ++i) {
            for (int j = 1; j <= 8; ++j) {
                if (inotr == 1) plain[i - 1][j - 1] = BLKEST.ESTIFM(i, j);
            }
            if (inotr == 1) plain[i - 1][8] = BLKEST.F(i, 1);
            else EXPECT_EQ(BLKEST.F(i, 1), plain[i - 1][8]) << i;
        }
        const std::string listing = testsupport::read_file("listing.txt");
        if (inotr == 1) {
            EXPECT_EQ(listing, "");
        } else {
            EXPECT_EQ(listing,
                      " COEFV - NO TRANSFORM SWITCH NOT 1: VERTICAL SLICES USE THE UNTRANSFORMED EQUATION\r\n");
        }
    }
    BLK1.LOUT = 0;
}

TEST(Coefv, FifthPointEchoesTheStratification) {
    // One line per call at the fifth point: element, factor, relative density gradient, 1.0
    // (0.0 under option 4, which takes no factor) and dC1/dz. Fresh water: factor 1, gradient 0;
    // a concentration falling by 0.5 per metre downwards: dC/dz = 0.5.
    testsupport::ScratchDir dir{"coefv_echo"};
    dir.enter();
    for (int32_t idiff : {2, 4}) {
        reset_state();
        slice(false);
        for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = float(2.0 + 0.5 * BLKXYZ.CORD(n, 3));
        BLKTIM.IDIFF = idiff;
        io::open(ECHO_CHANNEL, "echo.txt");
        coefv(1, 1);
        io::close(ECHO_CHANNEL);
        std::istringstream echo(testsupport::read_file("echo.txt"));
        int32_t n = 0;
        double f = 0, r = 0, flag = 0, cz = 0;
        echo >> n >> f >> r >> flag >> cz;
        EXPECT_EQ(n, 1);
        EXPECT_EQ(f, 1.0);
        EXPECT_EQ(r, 0.0);
        EXPECT_EQ(flag, idiff == 4 ? 0.0 : 1.0);
        EXPECT_NEAR(cz, 0.5, 1e-5);
        std::string rest;
        echo >> rest;
        EXPECT_EQ(rest, "") << "one line per call";
    }
}

// The level slice of code imat (after its geometry pass), vertical diffusion 0.01 for material
// 1 and 0.5 for materials 2 and 3; then COEFV in `mode`, the console captured.
testsupport::Outcome coded_slice(int32_t imat, int32_t mode, std::ostringstream& console) {
    reset_state();
    slice(false, true, imat);
    for (int m = 1; m <= 3; ++m) BLKNOD.DIFF(m, 3) = m == 1 ? 0.01f : 0.5f;
    for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = float(n);
    io::set_console(nullptr, &console);
    const testsupport::Outcome o = testsupport::outcome_of([&] { coefv(1, mode); });
    io::set_console(nullptr, nullptr);
    return o;
}

TEST(Coefv, WholeHundredCodesStopInEverySolutionMode) {
    // A slice whose code is a whole hundred has material type 0, which has no diffusion data:
    // each solution mode stops naming the element before a table is read. The geometry pass
    // reads no table and works.
    struct Case {
        int32_t imat, mode;
        bool stops;
    };
    const Case cases[] = {{5000, 0, false}, {5000, 1, true}, {5000, 2, true}, {5000, 3, true}, {5100, 1, true}};
    for (const Case& c : cases) {
        std::ostringstream console;
        const testsupport::Outcome o = coded_slice(c.imat, c.mode, console);
        const std::string what = "IMAT " + std::to_string(c.imat) + " mode " + std::to_string(c.mode);
        if (!c.stops) {
            EXPECT_FALSE(o.stopped) << what << ": " << console.str();
            EXPECT_NEAR(BLKNOD.AREA(1), 10.0f, 1e-5f) << what;
            continue;
        }
        SCOPED_TRACE(what);
        expect_no_diffusion_stop(o, console.str(), c.imat, "COEFV");
    }
}

TEST(Coefv, SliceMaterialIsTheCodeModHundredLessNinetyAboveNinety) {
    // 5101 (sixteen points) and 5091 are material 1 and assemble what 5001 does; 5002, of
    // material 2, does not. A slice of type 17 reads no table: a whole hundred gives nothing.
    std::ostringstream console;
    ASSERT_FALSE(coded_slice(5001, 1, console).stopped) << console.str();
    float reference[8][8];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) reference[i][j] = BLKEST.ESTIFM(i + 1, j + 1);
    struct Case {
        int32_t imat;
        bool material1;
    };
    for (const Case& c : {Case{5101, true}, Case{5091, true}, Case{5002, false}}) {
        EXPECT_FALSE(coded_slice(c.imat, 1, console).stopped) << c.imat << ": " << console.str();
        double worst = 0.0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                worst = std::max(worst, double(std::fabs(BLKEST.ESTIFM(i + 1, j + 1) - reference[i][j])));
        if (c.material1) EXPECT_LT(worst, 1e-4) << c.imat;
        else EXPECT_GT(worst, 1e-2) << c.imat;
    }
    reset_state();
    slice(false, true, 5000);
    BLKNOD.NETYP(1) = 17;
    EXPECT_FALSE(testsupport::outcome_of([] { coefv(1, 1); }).stopped);
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j) EXPECT_EQ(BLKEST.ESTIFM(i, j), 0.0f) << i << "," << j;
}

TEST(Coefv, StopsOnAnUndefinedOptionAndASliceWithoutExtent) {
    std::ostringstream console;
    auto run = [&](auto setup) {
        reset_state();
        console.str("");
        io::set_console(nullptr, &console);
        int status = -1;
        std::string message;
        try {
            setup();
        } catch (const io::Stop& s) {
            status = s.status;
            message = s.message;
        }
        io::set_console(nullptr, nullptr);
        return status == -1 ? std::string("none") : std::to_string(status) + " " + message + console.str();
    };
    const std::string option5 = run([] {
        slice(false);
        BLKTIM.IDIFF = 5;
        coefv(1, 1);
    });
    EXPECT_EQ(option5.substr(0, 2), "1 ");
    EXPECT_NE(option5.find(" COEFV - Diffusion option not defined "), std::string::npos) << option5;
    const std::string flat = run([] {
        slice(false);
        set_node(5, BLKXYZ.CORD(1, 1), BLKXYZ.CORD(1, 2));
        coefv(1, 1);
    });
    EXPECT_EQ(flat.substr(0, 2), "1 ");
    EXPECT_NE(flat.find("SLICE 1 HAS NO HORIZONTAL EXTENT"), std::string::npos) << flat;
    EXPECT_NE(flat.find("STOP in COEFV"), std::string::npos) << flat;
}

}  // namespace
