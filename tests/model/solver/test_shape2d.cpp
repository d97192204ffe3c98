// Shape functions of the quadratic 2-D elements, the integration rules with their tabulated
// constants, the work tables of SHAPE2D, and the curved length of a line element.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "model/common/blk1.hpp"
#include "model/common/blkgau.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/ellen1d.hpp"
#include "model/solver/shape2d.hpp"

namespace {

using namespace model;

// One integration rule with the accuracy expected of it. ncn and ngp are the request passed to
// shape2d_points and SHAPE2D, and ncn 6 marks a triangle, 8 a quadrilateral.
struct RuleCase {
    const char* name;
    int32_t ncn;
    int32_t ngp;
    int degree;  // highest degree integrated exactly
    bool total;  // triangle: total degree; quadrilateral: degree in each variable
};
// The quadrilateral degrees follow from n Gauss points per direction being exact to degree 2n - 1:
// 2, 3 and 4 points give 3, 5 and 7.
const RuleCase RULES[] = {
    {"triangle 7", 6, 7, 5, true},          {"triangle 16", 6, 16, 7, true},
    {"quadrilateral 2x2", 8, 4, 3, false},  {"quadrilateral 3x3", 8, 9, 5, false},
    {"quadrilateral 4x4", 8, 16, 7, false},
};

// Picks the weight table that belongs to the points of shape2d_points, in the same order. The node
// count is tested first because 16 points occur in both shapes. The 2x2 rule has no table here:
// its weights are products 1 * 1 of the two-point Gauss weights. Other point counts fall through
// to the 7- or 9-point table, so a new rule needs its own branch.
const double* weights(int32_t ncn, int32_t ngp) {
    static const double ONES[4] = {1.0, 1.0, 1.0, 1.0};
    if (ncn == 6) return ngp == 16 ? GWT16T.data() : GWT7.data();
    if (ngp == 4) return ONES;
    return ngp == 16 ? GWT16Q.data() : GWT9.data();
}

// Local coordinates of the nodes, in node order.
const double TRI_NODES[6][2] = {{0, 0}, {0.5, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {0, 0.5}};
// Corners sit at the even indices and mid-sides at the odd ones; the corner check on the work
// tables depends on this alternation.
const double QUAD_NODES[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

// Returns double so that the quotients of factorials below are not integer divisions. 0 ends the
// recursion with 1.
double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// Function numbers k start at 1 while the node tables start at 0, hence the match k == j + 1.
TEST(ShapeFunctions, AreOneAtTheirNodeAndZeroAtTheOthers) {
    for (int32_t family : {1, 2}) {
        const int ncn = family == 1 ? 8 : 6;
        for (int k = 1; k <= ncn; ++k) {
            for (int j = 0; j < ncn; ++j) {
                const double* at = family == 1 ? QUAD_NODES[j] : TRI_NODES[j];
                EXPECT_NEAR(SHP2V(family, k, at[0], at[1]), k == j + 1 ? 1.0 : 0.0, 1e-15)
                    << "family " << family << " function " << k << " at node " << j + 1;
            }
        }
    }
}

// Points with a negative coordinate lie outside the triangle, but its functions are polynomials,
// so the comparison holds there as well.
TEST(ShapeFunctions, DerivativesMatchFiniteDifferences) {
    const double pts[][2] = {{0.13, 0.21}, {-0.7, 0.4}, {0.55, -0.35}, {0.31, 0.6}};
    // The truncation error is of order h squared, 1e-12, and rounding gives about 1e-16 / 1e-6 =
    // 1e-10; both stay well below the 1e-8 tolerance. A much smaller h would let rounding win.
    const double h = 1e-6;
    for (int32_t family : {1, 2}) {
        const int ncn = family == 1 ? 8 : 6;
        for (const auto& p : pts) {
            for (int k = 1; k <= ncn; ++k) {
                const double fx = (SHP2V(family, k, p[0] + h, p[1]) - SHP2V(family, k, p[0] - h, p[1])) / (2 * h);
                const double fe = (SHP2V(family, k, p[0], p[1] + h) - SHP2V(family, k, p[0], p[1] - h)) / (2 * h);
                EXPECT_NEAR(SHP2DXI(family, k, p[0], p[1]), fx, 1e-8) << "family " << family << " k " << k;
                EXPECT_NEAR(SHP2DETA(family, k, p[0], p[1]), fe, 1e-8) << "family " << family << " k " << k;
            }
        }
    }
}

// 9 is one past the quadrilateral's last node, 7 and 0 are just outside the triangle's range 1..6.
// Exact equality is asked, not closeness.
TEST(ShapeFunctions, NodeOutsideTheElementGivesNodeOnesFunction) {
    EXPECT_EQ(SHP2V(1, 9, 0.2, 0.3), SHP2V(1, 1, 0.2, 0.3));
    EXPECT_EQ(SHP2DXI(2, 7, 0.2, 0.3), SHP2DXI(2, 1, 0.2, 0.3));
    EXPECT_EQ(SHP2DETA(2, 0, 0.2, 0.3), SHP2DETA(2, 1, 0.2, 0.3));
    EXPECT_EQ(SHP2V(3, 4, 0.2, 0.3), SHP2V(2, 4, 0.2, 0.3));  // any family but 1 is the triangle
}

TEST(IntegrationRules, IntegrateMonomialsOfTheirDegreeExactly) {
    for (const RuleCase& r : RULES) {
        const RulePoints pts = shape2d_points(r.ncn, r.ngp);
        // A wrong count ends the test here, before the loop below would pair points with the wrong
        // weights or run past the table.
        ASSERT_EQ(pts.count, r.ngp) << r.name;
        const double* w = weights(r.ncn, r.ngp);
        for (int a = 0; a <= r.degree; ++a) {
            for (int b = 0; b <= r.degree; ++b) {
                // On a triangle only the sum of the exponents counts: for the 7-point rule a = b =
                // 3 is skipped as 6 > 5, while the 3x3 rule must still integrate a = b = 5.
                if (r.total && a + b > r.degree) continue;
                double sum = 0.0;
                for (int p = 0; p < pts.count; ++p)
                    sum += w[p] * std::pow(pts.xi_eta[p][0], a) * std::pow(pts.xi_eta[p][1], b);
                double exact;
                if (r.total) {
                    // Integral over the triangle with vertices (0,0), (1,0), (0,1): a = 1, b = 0
                    // gives 1 * 1 / 3! = 1/6.
                    exact = factorial(a) * factorial(b) / factorial(a + b + 2);
                } else {
                    // Product of two integrals over [-1, 1], where odd powers cancel: a = 2, b = 0
                    // gives 2/3 * 2 = 4/3.
                    exact = (a % 2 ? 0.0 : 2.0 / (a + 1)) * (b % 2 ? 0.0 : 2.0 / (b + 1));
                }
                EXPECT_NEAR(sum, exact, 1e-9) << r.name << ": xi^" << a << " eta^" << b;
            }
        }
    }
}

TEST(IntegrationRules, WeightsSumToTheReferenceArea) {
    for (const RuleCase& r : RULES) {
        const double* w = weights(r.ncn, r.ngp);
        double s = 0.0;
        for (int p = 0; p < r.ngp; ++p) s += w[p];
        // The right triangle with unit legs has area 0.5, the square of side 2 has 4.
        EXPECT_NEAR(s, r.ncn == 6 ? 0.5 : 4.0, 1e-12) << r.name;
    }
}

TEST(IntegrationRules, LineRuleTablesMatchTheLineFunctions) {
    // Values and derivatives of the quadratic line functions at the tabulated abscissae.
    for (int i = 1; i <= 4; ++i) {
        // s runs over [0, 1] with the mid node at 0.5, where the three functions below give 0, 1,
        // 0.
        const double s = BLKGAU.GPT4(i);
        const double n[3] = {(1 - s) * (1 - 2 * s), 4 * s * (1 - s), s * (2 * s - 1)};
        const double d[3] = {4 * s - 3, 4 - 8 * s, 4 * s - 1};
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(SHN1D(k, i), n[k - 1], 1e-6) << "point " << i << " node " << k;
            // An error in the tabulated s is multiplied by up to 8 in these derivatives, so the
            // tolerance is wider than for the values.
            EXPECT_NEAR(SHD1D(k, i), d[k - 1], 5e-6) << "point " << i << " node " << k;
        }
    }
    // Half the weights integrate polynomials up to degree 7 on [0, 1].
    for (int a = 0; a <= 7; ++a) {
        double sum = 0.0;
        // The weights are scaled for an interval of length 2; the factor 0.5 brings them to [0,
        // 1], so that a = 0 sums to 1.
        for (int i = 1; i <= 4; ++i) sum += 0.5 * BLKGAU.GWT4(i) * std::pow(double(BLKGAU.GPT4(i)), a);
        EXPECT_NEAR(sum, 1.0 / (a + 1), 1e-6) << "s^" << a;
    }
}

TEST(Shape2d, WorkTablesHoldTheRuleAtItsPoints) {
    for (const RuleCase& r : RULES) {
        // Fills the shared BLKSHP2, replacing the previous rule, so the checks must come before
        // the next request.
        SHAPE2D(r.ncn, r.ngp);
        const RulePoints pts = shape2d_points(r.ncn, r.ngp);
        const int32_t family = r.ncn == 6 ? 2 : 1;
        for (int j = 1; j <= r.ngp; ++j) {
            const double xi = pts.xi_eta[j - 1][0];
            const double eta = pts.xi_eta[j - 1][1];
            double sum = 0.0, sx = 0.0, se = 0.0, sl = 0.0;
            for (int k = 1; k <= r.ncn; ++k) {
                // The values are compared after rounding to float, the derivatives in double
                // without a cast. This is why the sums below allow 1e-6 for values but 1e-12 for
                // derivatives.
                EXPECT_EQ(BLKSHP2.SHN2(k, j), float(SHP2V(family, k, xi, eta))) << r.name;
                EXPECT_EQ(BLKSHP2.SHDX2(k, j), SHP2DXI(family, k, xi, eta)) << r.name;
                EXPECT_EQ(BLKSHP2.SHDE2(k, j), SHP2DETA(family, k, xi, eta)) << r.name;
                sum += BLKSHP2.SHN2(k, j);
                sx += BLKSHP2.SHDX2(k, j);
                se += BLKSHP2.SHDE2(k, j);
            }
            EXPECT_NEAR(sum, 1.0, 1e-6) << r.name << " point " << j;
            EXPECT_NEAR(sx, 0.0, 1e-12) << r.name << " point " << j;
            EXPECT_NEAR(se, 0.0, 1e-12) << r.name << " point " << j;
            // Corner functions: bilinear (quadrilateral) or the area coordinates (triangle).
            for (int c = 1; c <= (r.ncn + 1) / 2; ++c) {
                // The loop bound (ncn + 1) / 2 gives 4 corners for 8 nodes and 3 for 6.
                double m, mx, me;
                if (family == 1) {
                    // Corner c is node 2c - 1, at index 2c - 2: c = 3 reads index 4, the corner
                    // (1, 1).
                    const double cx = QUAD_NODES[2 * c - 2][0], cy = QUAD_NODES[2 * c - 2][1];
                    m = (1 + cx * xi) * (1 + cy * eta) / 4;
                    mx = cx * (1 + cy * eta) / 4;
                    me = cy * (1 + cx * xi) / 4;
                } else {
                    // In corner order (0,0), (1,0), (0,1); the derivatives are constant over the
                    // triangle.
                    const double l[3] = {1 - xi - eta, xi, eta};
                    const double lx[3] = {-1, 1, 0};
                    const double le[3] = {-1, 0, 1};
                    m = l[c - 1];
                    mx = lx[c - 1];
                    me = le[c - 1];
                }
                EXPECT_NEAR(BLKSHP2.SHL2(c, j), m, 1e-6) << r.name << " corner " << c;
                EXPECT_NEAR(BLKSHP2.SHLX2(c, j), mx, 1e-12) << r.name << " corner " << c;
                EXPECT_NEAR(BLKSHP2.SHLE2(c, j), me, 1e-12) << r.name << " corner " << c;
                sl += BLKSHP2.SHL2(c, j);
            }
            EXPECT_NEAR(sl, 1.0, 1e-6) << r.name << " point " << j;
        }
    }
}

TEST(Shape2d, RepeatedRequestGivesTheSameTablesAfterAnotherRule) {
    SHAPE2D(8, 9);
    // A copy, not a reference: the requests below overwrite BLKSHP2 itself.
    const auto first = BLKSHP2;
    // Other rules in between, and the same rule for another node count (other corner functions).
    for (const auto& between :
         {std::vector<std::array<int32_t, 2>>{{6, 16}, {6, 7}}, std::vector<std::array<int32_t, 2>>{{7, 9}},
          std::vector<std::array<int32_t, 2>>{{8, 4}, {8, 4}}}) {
        for (const auto& r : between) {
            SHAPE2D(r[0], r[1]);
            // Each request's corner functions are those of its own node count.
            const int32_t ncn = r[0];
            // A corner function is the corner's quadratic function plus half of those of the two
            // neighbouring mid-sides. Corner 1 has node 2 on one side and the last node on the
            // other, so the result depends on ncn even for equal points. At the centre of the 3 x
            // 3 rule with 8 nodes: -1/4 + 0.5 * (1/2 + 1/2) = 1/4, the bilinear value.
            for (int j = 1; j <= r[1]; ++j)
                EXPECT_EQ(BLKSHP2.SHL2(1, j), BLKSHP2.SHN2(1, j) + 0.5f * (BLKSHP2.SHN2(2, j) + BLKSHP2.SHN2(ncn, j)))
                    << ncn << " nodes, point " << j;
        }
        // The first call follows a different request, the second repeats the one just made; the
        // tables are compared after both.
        SHAPE2D(8, 9);
        SHAPE2D(8, 9);
        for (int j = 1; j <= 9; ++j) {
            for (int k = 1; k <= 8; ++k) {
                EXPECT_EQ(BLKSHP2.SHN2(k, j), first.SHN2(k, j));
                EXPECT_EQ(BLKSHP2.SHDX2(k, j), first.SHDX2(k, j));
                EXPECT_EQ(BLKSHP2.SHDE2(k, j), first.SHDE2(k, j));
            }
            for (int c = 1; c <= 4; ++c) {
                EXPECT_EQ(BLKSHP2.SHL2(c, j), first.SHL2(c, j));
                EXPECT_EQ(BLKSHP2.SHLX2(c, j), first.SHLX2(c, j));
                EXPECT_EQ(BLKSHP2.SHLE2(c, j), first.SHLE2(c, j));
            }
        }
    }
    // The centre of the 3 x 3 rule: corners -1/4, mid-sides 1/2.
    for (int k = 1; k <= 8; ++k) EXPECT_FLOAT_EQ(BLKSHP2.SHN2(k, 5), k % 2 ? -0.25f : 0.5f);
}

// A 3-node line element through CORD nodes 1..3.
void line_element(const double (&xy)[3][2], float th) {
    // Overwrites element 1 and nodes 1 to 3 in the shared mesh arrays, so a new call replaces the
    // previous line.
    for (int k = 1; k <= 3; ++k) {
        BLKXYZ.CORD(k, 1) = xy[k - 1][0];
        BLKXYZ.CORD(k, 2) = xy[k - 1][1];
        BLKNOD.NOP(1, k) = k;
    }
    BLKNOD.NCORN(1) = 3;
    BLKNOD.TH(1) = th;
}

TEST(Ellen1d, LengthOfStraightAndCurvedLines) {
    // Straight line of length 5 with its mid node off centre along the line: same length,
    // whatever the frame angle.
    const double straight[3][2] = {{1, 2}, {2.2, 3.6}, {4, 6}};
    // 0.9273 is the line's own direction, atan2(4, 3). The mid node lies 0.4 of the way along, so
    // the speed in s is 5 (0.6 + 0.8 s), which still integrates to 5 over [0, 1].
    for (float th : {0.0f, 0.9273f, -2.0f}) {
        line_element(straight, th);
        ELLEN1D(1);
        EXPECT_NEAR(BLKNOD.AREA(1), 5.0f, 5e-6f) << "angle " << th;
        // The element's node count must also be left in the shared BLK1.NCN, which this test does
        // not set itself.
        EXPECT_EQ(BLK1.NCN, 3);
    }
    // A parabolic arc y = 4 h s (1 - s) over x = 4 s; length by a fine Simpson sum.
    const double h = 0.6;
    // The mid node is the arc at s = 0.5: x = 2, y = 4 h * 0.25 = h.
    const double arc[3][2] = {{0, 0}, {2, h}, {4, 0}};
    line_element(arc, 0.0f);
    ELLEN1D(1);
    // Simpson's rule needs an even number of intervals.
    const int n = 2000;
    double len = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double s = double(i) / n;
        // Arc length speed: dx/ds = 4 gives the 16, dy/ds = 4 h (1 - 2 s) the second term.
        const double f = std::sqrt(16.0 + std::pow(4 * h * (1 - 2 * s), 2));
        len += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    len /= 3.0 * n;
    EXPECT_NEAR(BLKNOD.AREA(1), len, 1e-4 * len);
}

}  // namespace
