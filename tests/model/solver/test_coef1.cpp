// Element matrices and right-hand sides of the one-dimensional channel elements.
#include <gtest/gtest.h>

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
#include "model/solver/coef1.hpp"
#include "test_support.hpp"

namespace {

using namespace coeftest;

void coef1(int32_t n, int32_t mode) { model::COEF1(n, mode); }

constexpr double PI = 3.14159265358979;

// Element 1 on nodes 1, 2, 3 along direction th from (x0, y0): end nodes at distance len, the
// mid-node at the chord's midpoint moved sideways by bow. Channel of bottom width 3 and side
// slopes 0.5 and 1, then the geometry pass.
void channel(double len, double th, double bow = 0.0, double x0 = 10.0, double y0 = -4.0) {
    const double c = std::cos(th), s = std::sin(th);
    const double along[3] = {0.0, len / 2.0, len};
    const double side[3] = {0.0, bow, 0.0};
    for (int j = 0; j < 3; ++j) {
        set_node(j + 1, x0 + c * along[j] - s * side[j], y0 + s * along[j] + c * side[j]);
        BLKNOD.WIDTH(j + 1) = 3.0f;
        BLKNOD.SS1(j + 1) = 0.5f;
        BLKNOD.SS2(j + 1) = 1.0f;
        BLKNOD.ALFA(j + 1) = float(th);
    }
    for (int j = 1; j <= 3; ++j) BLKNOD.NOP(1, j) = j;
    BLKNOD.IMAT(1) = 1;
    BLKNOD.NETYP(1) = 6;
    BLKNOD.NCORN(1) = 3;
    BLK1.ZSCL = 1.0f;
    coef1(1, 0);
}

// Stiffness of a straight quadratic line of length L: int dN_i/dx dN_j/dx.
double line_stiffness(int i, int j, double L) {
    static const double K[3][3] = {{7, -8, 1}, {-8, 16, -8}, {1, -8, 7}};
    return K[i][j] / (3.0 * L);
}

TEST(Coef1, MatrixIsTheLinearisationOfTheResidual) {
    enum Setting { Flow, Conservative, DepthChange, Inflow, Transformed, Transient, Rate, Storage, Density, Loads };
    const char* names[] = {"flow",      "icnsv 1", "icnsv 2", "inflow",  "inotr 0",
                           "transient", "rate",    "storage", "density", "loads"};
    for (int s = Flow; s <= Loads; ++s) {
        reset_state();
        channel(40.0, 0.5, 3.0);
        for (int n = 1; n <= 3; ++n) {
            BLKNOD.VEL(1, n) = float(0.3 + 0.05 * n) * std::cos(0.5f);
            BLKNOD.VEL(2, n) = float(0.3 + 0.05 * n) * std::sin(0.5f);
            BLKNOD.DEP(n) = float(2.0 + 0.4 * n);
            BLKNOD.CONC(1, n) = float(std::sin(1.3 * n) + 2.0);
            BLKNOD.WIDTH(n) = float(2.0 + n);
            BLKNOD.P2A(n) = 100.0f;  // no storage section
        }
        switch (Setting(s)) {
            case Flow: break;
            case Conservative: BLKTIM.ICNSV = 1; break;
            case DepthChange:
                BLKTIM.ICNSV = 2;
                for (int n = 1; n <= 3; ++n) {
                    BLKNOD.DEPFAC(n) = 1e-3f * n;
                    BLKNOD.DEPFC2(n) = 3e-3f;
                }
                break;
            case Inflow: BLKLOD.EINFL(1) = 0.05f; break;
            case Transformed:
                BLKTIM.INOTR = 0;
                BLK1.ELEV = 3.0f;
                BLKNOD.AO(1) = -1.0f;
                BLKNOD.AO(3) = -0.2f;
                break;
            case Transient:
                BLK1.DELT = 100.0f;
                BLK1.ALTM = 0.02f;
                BLKTIM.TRANS = 1.0f;
                for (int n = 1; n <= 3; ++n) BLKNOD.VDOT(1, n) = 0.01f * n;
                break;
            case Rate:
                BLKCON.IQLST(1, 1) = -1;
                BLK1.RATEQ(1, 3, 1) = -2e-3f;
                break;
            case Storage:
                for (int n = 1; n <= 3; ++n) {
                    BLKNOD.WIDS(n) = 6.0f;
                    BLKNOD.P2A(n) = 1.0f;
                    BLKNOD.P2B(n) = 4.0f;
                }
                break;
            case Density:
                BLKDEN.DGA(1) = 0.1f;
                BLKDEN.DGB(1) = 0.5f;
                BLKDEN.DGMAX(1) = 5.0f;
                BLKDEN.USTAR_MIN(1) = 0.05f;
                BLKDEN.DENSR(3) = 1.0;
                break;
            case Loads:
                BLKLOD.ELLOAD(1, 1) = 0.7f;
                BLKLOD.EVOL(1, 1) = 1e-3f;
                break;
        }
        expect_linearisation([] { coef1(1, 1); }, {1, 2, 3}, 1, names[s]);
    }
}

// The transformed form with the water surface at the bed (reference depth 0, as a blank no
// transform switch gives): matrix and right-hand side stay finite, the reference depth being
// taken as 0.001.
TEST(Coef1, TransformedFormWithTheSurfaceAtTheBedStaysFinite) {
    for (float bed_slope : {0.0f, 0.4f}) {
        reset_state();
        channel(40.0, 0.5);
        BLKTIM.INOTR = 0;
        BLK1.ELEV = 1.0f;
        for (int n = 1; n <= 3; ++n) {
            BLKNOD.AO(n) = 1.0f;
            BLKNOD.DEP(n) = 0.5f;
            BLKNOD.P2A(n) = 100.0f;
            BLKNOD.VEL(1, n) = 0.2f;
            BLKNOD.CONC(1, n) = float(n);
        }
        BLKNOD.AO(3) = 1.0f + bed_slope;  // above the surface there: also floored
        coef1(1, 1);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_TRUE(std::isfinite(BLKEST.F(i, 1))) << bed_slope << " node " << i;
            for (int j = 1; j <= 3; ++j) EXPECT_TRUE(std::isfinite(BLKEST.ESTIFM(i, j))) << bed_slope;
        }
        // The floored depth scales the equation: not a zero row.
        EXPECT_NE(BLKEST.ESTIFM(1, 1), 0.0f) << bed_slope;
    }
}

TEST(Coef1, CurvedLengthInTheGeometryPassStraightElementAfter) {
    // The mid-node bowed by h off the chord of length L: the quadratic curve's arc length is
    // (sqrt(L^2 + a^2) + (L^2 / a) asinh(a / L)) / 2 with a = 4 h, whatever the direction
    // (x-vertical elements included).
    const double L = 50.0;
    for (double h : {0.0, 2.0, 6.0})
        for (double th : {0.0, 0.3, PI / 2, PI, -PI / 2, 2.5}) {
            reset_state();
            channel(L, th, h);
            const double a = 4.0 * h;
            const double exact = h == 0.0 ? L : 0.5 * (std::sqrt(L * L + a * a) + L * L / a * std::asinh(a / L));
            const std::string what = "bow " + std::to_string(h) + " angle " + std::to_string(th);
            EXPECT_NEAR(BLKNOD.AREA(1), exact, 2e-4 * exact) << what;
            EXPECT_EQ(BLKLOD.AREA2(1), BLKNOD.AREA(1)) << what;
            EXPECT_EQ(BLKLOD.EVOL(1, 0), 0.0f) << what;
            EXPECT_NEAR(BLKNOD.TH(1), std::atan2(std::sin(th), std::cos(th)), 1e-6) << what;

            // Later calls: a straight element of that length. Option 0 with DIFF1 = 2 and a
            // rectangular section of width 3 and depth 2: ESTIFM = 6 * 2 * K(L).
            const float len = BLKNOD.AREA(1);
            BLKTIM.IDIFF = 0;
            BLKNOD.DIFF(1, 1) = 2.0f;
            BLKNOD.DMIN(1, 1) = 0.5f;
            for (int n = 1; n <= 3; ++n) BLKNOD.SS1(n) = BLKNOD.SS2(n) = 0.0f;
            coef1(1, 1);
            EXPECT_NEAR(BLKNOD.AREA(1), len, 1e-5 * len) << what;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(BLKEST.ESTIFM(i + 1, j + 1), 12.0 * line_stiffness(i, j, len), 1e-4) << what;
        }
}

TEST(Coef1, CrossSectionTable) {
    // A uniform straight element of length 10, concentration 1: EMASS = 10 A and
    // EVOL(N, 0) = 10 B for the section's area A and surface width B.
    struct Case {
        const char* what;
        float H, b, W, slopes, WS, PA, PB;
        double A, B;
    };
    const Case cases[] = {
        {"rectangle", 2.0f, 0.0f, 3.0f, 0.0f, 0.0f, 9.0f, 0.0f, 6.0, 3.0},
        {"trapezoid", 2.0f, -1.0f, 3.0f, 1.5f, 5.0f, 9.0f, 0.0f, 9.0, 6.0},
        {"storage above the water", 2.0f, -1.0f, 3.0f, 0.0f, 5.0f, 1.5f, 2.0f, 6.0, 3.0},
        {"storage base at the bed", 2.0f, -1.0f, 3.0f, 0.0f, 5.0f, -0.99995f, 2.0f, 16.0, 8.0},
        {"storage triangle", 2.0f, -1.0f, 3.0f, 0.0f, 5.0f, 0.0f, 2.0f, 7.0, 5.0},
        {"storage triangle capped at its width", 2.0f, -1.0f, 3.0f, 0.0f, 5.0f, -0.5f, 4.0f, 6.0 + 7.5 - 3.125, 8.0},
    };
    for (const Case& c : cases) {
        reset_state();
        channel(10.0, 0.0);
        for (int n = 1; n <= 3; ++n) {
            BLKNOD.DEP(n) = c.H;
            BLKNOD.AO(n) = c.b;
            BLKNOD.WIDTH(n) = c.W;
            BLKNOD.SS1(n) = c.slopes;
            BLKNOD.SS2(n) = 0.0f;
            BLKNOD.WIDS(n) = c.WS;
            BLKNOD.P2A(n) = c.PA;
            BLKNOD.P2B(n) = c.PB;
            BLKNOD.CONC(1, n) = 1.0f;
        }
        coef1(1, 1);
        EXPECT_NEAR(BLKLOD.EMASS(1, 1), 10.0 * c.A, 1e-4 * c.A) << c.what;
        EXPECT_NEAR(BLKLOD.EVOL(1, 0), 10.0 * c.B, 1e-4 * c.B) << c.what;
    }
}

TEST(Coef1, NodeDirectionsAgainstTheElementReverseTheirSpeed) {
    // The same current along +x seen by a node whose flow direction points the other way:
    // its speed along its direction is negative and its sign turns it back.
    float base[3][3];
    for (bool reversed : {false, true}) {
        reset_state();
        channel(20.0, 0.0);
        for (int n = 1; n <= 3; ++n) BLKNOD.VEL(1, n) = 0.4f;
        if (reversed) BLKNOD.ALFA(3) = float(PI);
        coef1(1, 1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                if (!reversed) base[i][j] = BLKEST.ESTIFM(i + 1, j + 1);
                else EXPECT_NEAR(BLKEST.ESTIFM(i + 1, j + 1), base[i][j], 1e-6) << i << "," << j;
            }
    }
    // Flow against the element at every node: advection reverses.
    reset_state();
    channel(20.0, 0.0);
    for (int n = 1; n <= 3; ++n) {
        BLKNOD.VEL(1, n) = -0.4f;
        BLKNOD.ALFA(n) = float(PI);
    }
    coef1(1, 1);
    EXPECT_NEAR(BLKEST.ESTIFM(1, 3) - BLKEST.ESTIFM(3, 1), -(base[0][2] - base[2][0]), 1e-5);
}

TEST(Coef1, DiffusionOptions) {
    // Speed 0.5, L = 20, DIFF1 = 0.3, DMIN1 = 1; rectangular section 3 x 2: ESTIFM = 6 DIFX K.
    struct Case {
        int32_t idiff;
        double difx;
    };
    const Case cases[] = {{0, 0.3}, {1, 3.0}, {2, 1.0}, {3, 1.0}, {4, 6.0}, {5, 1.0}};
    testsupport::ScratchDir dir{"coef1_options"};  // option 0 lies below the minimum: echo lines
    dir.enter();
    for (const Case& c : cases) {
        for (float speed : {0.0f, 0.5f}) {
            reset_state();
            channel(20.0, 0.0);
            for (int n = 1; n <= 3; ++n) {
                BLKNOD.SS1(n) = BLKNOD.SS2(n) = 0.0f;
                BLKNOD.VEL(1, n) = speed;
            }
            BLKTIM.IDIFF = c.idiff;
            coef1(1, 1);
            const double difx = speed == 0.0f && (c.idiff == 1 || (c.idiff >= 2 && c.idiff != 4)) ? 1.0 : c.difx;
            // The symmetric part is the diffusion (advection is antisymmetric up to the ends).
            const double sym = 0.5 * (BLKEST.ESTIFM(1, 2) + BLKEST.ESTIFM(2, 1));
            EXPECT_NEAR(sym, 6.0 * difx * line_stiffness(0, 1, 20.0), 1e-5)
                << "option " << c.idiff << " speed " << speed;
        }
    }
}

// The sediment values handed to the source terms are the nodal values interpolated at the
// point: sand settling and source, replaced by those of cohesive sediment (deposition, both
// erosion rates) when it is carried. After the call they are those of the last of the four
// points, s = 0.9305682 on the element.
TEST(Coef1, SedimentValuesAreTheNodalValuesAtThePoint) {
    const double s = 0.9305682;
    const double shape[3] = {(1.0 - s) * (1.0 - 2.0 * s), 4.0 * s * (1.0 - s), s * (2.0 * s - 1.0)};
    struct Case {
        const char* name;
        bool sand, cohesive;
    };
    for (const Case& c : {Case{"none", false, false}, Case{"sand", true, false}, Case{"cohesive", false, true},
                          Case{"both", true, true}}) {
        reset_state(2);
        channel(40.0, 0.5, 2.0);
        for (int n = 1; n <= 3; ++n) {
            BLKSND.SNDSET(n) = float(1e-3 * n);
            BLKSND.SNDSRC(n) = float(0.2 * n * n);
            BLKSED.VDEPR(n) = float(-2e-4 * (4 - n));
            BLKSED.ERATE1(n) = float(0.01 * n);
            BLKSED.ERATE2(n) = float(0.003 * n * n);
        }
        BLKCON.ISAND = c.sand ? 1 : 0;
        BLKCON.ISSED = c.cohesive ? 2 : 0;
        coef1(1, 1);
        double setv = 0.0, sedsrc = 0.0;
        for (int j = 0; j < 3; ++j) {
            const int n = j + 1;
            if (c.cohesive) {
                setv += shape[j] * BLKSED.VDEPR(n);
                sedsrc += shape[j] * (double(BLKSED.ERATE1(n)) + BLKSED.ERATE2(n));
            } else if (c.sand) {
                setv += shape[j] * BLKSND.SNDSET(n);
                sedsrc += shape[j] * BLKSND.SNDSRC(n);
            }
        }
        EXPECT_NEAR(BLKCON.SETV, setv, 1e-6 * (1.0 + std::fabs(setv))) << c.name;
        EXPECT_NEAR(BLKCON.SEDSRC, sedsrc, 1e-6 * (1.0 + std::fabs(sedsrc))) << c.name;
    }
    for (int n = 1; n <= 3; ++n) {
        BLKSND.SNDSET(n) = BLKSND.SNDSRC(n) = 0.0f;
        BLKSED.VDEPR(n) = BLKSED.ERATE1(n) = BLKSED.ERATE2(n) = 0.0f;
    }
}

TEST(Coef1, StopsAndSpecialCodes) {
    std::ostringstream console;
    auto run = [&](auto setup) {
        reset_state();
        console.str("");
        io::set_console(nullptr, &console);
        int status = -1;
        try {
            setup();
        } catch (const io::Stop& s) {
            status = s.status;
        }
        io::set_console(nullptr, nullptr);
        return status;
    };
    // A missing width at an end node stops in the geometry pass.
    EXPECT_EQ(run([] {
                  for (int n = 1; n <= 3; ++n) set_node(n, n, 0.0);
                  for (int j = 1; j <= 3; ++j) BLKNOD.NOP(1, j) = j;
                  BLKNOD.IMAT(1) = 1;
                  BLKNOD.NCORN(1) = 3;
                  BLKNOD.WIDTH(1) = 2.0f;
                  coef1(1, 0);
              }),
              7501 % 256);
    EXPECT_NE(console.str().find("STOP in COEF1 - WIDTH MISSING FOR NODES"), std::string::npos);
    // Coincident end nodes: no direction, no length.
    EXPECT_EQ(run([] { channel(0.0, 0.0, 1.0); }), 1);
    EXPECT_NE(console.str().find("ELEMENT 1 HAS COINCIDENT END NODES 1 AND 3"), std::string::npos) << console.str();
    EXPECT_NE(console.str().find("STOP in COEF1"), std::string::npos);
    // An option outside 0..5 names none: the run stops with a text.
    EXPECT_EQ(run([] {
                  channel(10.0, 0.0);
                  BLKTIM.IDIFF = 6;
                  coef1(1, 1);
              }),
              1);
    // Codes above 900 (mod 5000) give nothing in any mode.
    for (int32_t imat : {901, 950, 5950}) {
        for (int32_t mode : {0, 1, 2}) {
            EXPECT_EQ(run([&] {
                          channel(10.0, 0.0);
                          BLKNOD.IMAT(1) = imat;
                          for (int n = 1; n <= 3; ++n) BLKNOD.CONC(1, n) = float(n);
                          BLKLOD.ELLOAD(1, 1) = 1.0f;
                          BLKEST.ESTIFM(2, 2) = 5.0f;
                          coef1(1, mode);
                      }),
                      -1);
            for (int i = 1; i <= 3; ++i) {
                EXPECT_EQ(BLKEST.F(i, 1), 0.0f) << imat << " mode " << mode;
                EXPECT_EQ(BLKSOL.R1(i, 1), 0.0f) << imat << " mode " << mode;
                for (int j = 1; j <= 3; ++j) EXPECT_EQ(BLKEST.ESTIFM(i, j), 0.0f) << imat << " mode " << mode;
            }
        }
    }
}

// Element 1 of code imat on a straight channel of length 10 with a rectangular section 3 x 2,
// option 0 with DIFF1 2 for material 1 and 7 for materials 2 and 3; then COEF1 in `mode`,
// the console captured.
testsupport::Outcome coded_channel(int32_t imat, int32_t mode, std::ostringstream& console) {
    reset_state();
    channel(10.0, 0.0);
    for (int n = 1; n <= 3; ++n) BLKNOD.SS1(n) = BLKNOD.SS2(n) = 0.0f;
    BLKTIM.IDIFF = 0;
    for (int m = 1; m <= 3; ++m) {
        BLKNOD.DIFF(m, 1) = m == 1 ? 2.0f : 7.0f;
        BLKNOD.DMIN(m, 1) = 0.5f;
    }
    BLKNOD.IMAT(1) = imat;
    io::set_console(nullptr, &console);
    const testsupport::Outcome o = testsupport::outcome_of([&] { coef1(1, mode); });
    io::set_console(nullptr, nullptr);
    return o;
}

TEST(Coef1, WholeHundredCodesStopInEverySolutionMode) {
    // A code that is a whole hundred leaves material type 0, which has no diffusion data: each
    // solution mode stops naming the element before a table is read (5000 passes the loader's
    // check; 900 and 5900 are no special codes here). The geometry pass reads no table and works.
    struct Case {
        int32_t imat, mode;
        bool stops;
    };
    const Case cases[] = {{5000, 0, false}, {100, 0, false}, {5000, 1, true}, {5000, 2, true},
                          {5000, 3, true},  {100, 1, true},  {900, 1, true},  {5900, 2, true}};
    for (const Case& c : cases) {
        std::ostringstream console;
        const testsupport::Outcome o = coded_channel(c.imat, c.mode, console);
        const std::string what = "IMAT " + std::to_string(c.imat) + " mode " + std::to_string(c.mode);
        if (!c.stops) {
            EXPECT_FALSE(o.stopped) << what << ": " << console.str();
            EXPECT_NEAR(BLKNOD.AREA(1), 10.0f, 1e-5f) << what;
            continue;
        }
        SCOPED_TRACE(what);
        expect_no_diffusion_stop(o, console.str(), c.imat, "COEF1");
    }
}

TEST(Coef1, HundredsClassifyTheElementAndSpecialCodesTakeNoMaterial) {
    // The material is the code mod 100: 101 and 5001 are material 1, 5002 material 2, each with
    // ESTIFM = 6 DIFX K(L). The special codes, whole thousands among them, read no diffusion
    // data and give nothing.
    struct Case {
        int32_t imat;
        double difx;
    };
    const Case cases[] = {{1, 2.0}, {101, 2.0}, {5001, 2.0}, {5002, 7.0}, {1000, 0.0}, {6000, 0.0}};
    for (const Case& c : cases) {
        std::ostringstream console;
        EXPECT_FALSE(coded_channel(c.imat, 1, console).stopped) << c.imat << ": " << console.str();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(BLKEST.ESTIFM(i + 1, j + 1), 6.0 * c.difx * line_stiffness(i, j, 10.0), 1e-5)
                    << "IMAT " << c.imat << " " << i << "," << j;
    }
}

TEST(Coef1, LowDiffusionWarnsOnTheEchoFileAndGoesOn) {
    testsupport::ScratchDir dir{"coef1_echo"};
    dir.enter();
    reset_state();
    channel(10.0, 0.0);
    BLKTIM.IDIFF = 0;
    BLKNOD.DIFF(1, 1) = 0.5f;
    io::open(ECHO_CHANNEL, "echo.txt");
    coef1(1, 1);
    io::close(ECHO_CHANNEL);
    const std::string text = testsupport::read_file("echo.txt");
    const std::string line = "  Low diffusion for Elem     1  Time =       0.00 DIFX =     0.5000\r\n";
    std::string four;
    for (int p = 0; p < 4; ++p) four += line;
    EXPECT_EQ(text, four);
}

}  // namespace
