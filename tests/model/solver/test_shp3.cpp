// Shape functions of the three-dimensional families: interpolation at the nodes, partition of
// unity, exact quadratic fields, derivatives against central differences and the pyramid's
// apex. Node positions are written out here from the element definitions, not taken from the
// code under test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/solver/shp3.hpp"

using namespace model;

namespace {

using P3 = std::array<double, 3>;

// Reference geometry of one element family. nodes[k - 1] is the position of node k, so the order
// of the list must follow the function numbers of SHP3.
struct Family {
    const char* name;
    int32_t family;
    std::vector<P3> nodes;
    // A point strictly inside the element from three numbers in (0, 1).
    std::function<P3(double, double, double)> inside;
};

// Built on the first call and shared afterwards; callers get a reference to the same list.
const std::vector<Family>& families() {
    static const std::vector<Family> f = {
        {"brick",
         SHP3_BRICK,
         {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1},  {-1, 1, -1},
          {-1, 0, -1},  {-1, -1, 0}, {1, -1, 0},  {1, 1, 0},  {-1, 1, 0}, {-1, -1, 1}, {0, -1, 1},
          {1, -1, 1},   {1, 0, 1},   {1, 1, 1},   {0, 1, 1},  {-1, 1, 1}, {-1, 0, 1}},
         [](double a, double b, double c) {
             // Stretches (0, 1) to (-1, 1) on each axis.
             return P3{2 * a - 1, 2 * b - 1, 2 * c - 1};
         }},
        {"wedge",
         SHP3_WEDGE,
         {{0, -1, -1},
          {0.5, -0.5, -1},
          {1, 0, -1},
          {0.5, 0.5, -1},
          {0, 1, -1},
          {0, 0, -1},
          {0, -1, 0},
          {1, 0, 0},
          {0, 1, 0},
          {0, -1, 1},
          {0.5, -0.5, 1},
          {1, 0, 1},
          {0.5, 0.5, 1},
          {0, 1, 1},
          {0, 0, 1}},
         [](double a, double b, double c) {
             // The triangle narrows to |eta| < 1 - xi, so eta is scaled by the width left at this
             // xi. The factor 0.98 keeps xi off the edge where that width is zero.
             const double xi = 0.98 * a;
             return P3{xi, (1 - xi) * (2 * b - 1), 2 * c - 1};
         }},
        {"pyramid",
         SHP3_PYRAMID,
         {{0, 1, -1},
          {0, 0, -1},
          {0, -1, -1},
          {0.5, -0.5, -0.5},
          {1, 0, 0},
          {0.5, 0.5, -0.5},
          {0, 1, 0},
          {0, -1, 0},
          {0, 1, 1},
          {0, 0, 1},
          {0, -1, 1},
          {0.5, -0.5, 0.5},
          {0.5, 0.5, 0.5}},
         [](double a, double b, double c) {
             // Both cross coordinates shrink with 1 - xi towards the apex at xi = 1. With inputs
             // up to 0.98, xi stays below 0.931.
             const double xi = 0.95 * a;
             return P3{xi, (1 - xi) * (2 * b - 1), (1 - xi) * (2 * c - 1)};
         }},
        {"tetrahedron",
         SHP3_TETRAHEDRON,
         {{0, 0, 0},
          {0, 0, 0.5},
          {0, 0, 1},
          {0.5, 0, 0.5},
          {1, 0, 0},
          {0.5, 0, 0},
          {0, 0.5, 0},
          {0, 0.5, 0.5},
          {0.5, 0.5, 0},
          {0, 1, 0}},
         [](double a, double b, double c) {
             // Barycentric weights a, b, c, 1 scaled to sum 1 over the vertices (1,0,0), (0,1,0), (0,0,1), 0.
             const double s = a + b + c + 0.3;
             // The origin is left with the weight 0.3 / s, which is positive, so the point stays
             // inside: a = b = c = 0.5 gives s = 1.8, three coordinates of 0.278 and 0.167 for the
             // origin.
             return P3{a / s, b / s, c / s};
         }},
    };
    return f;
}

// which selects the result: 1 is the value, 2 to 4 the derivatives by the first to third
// coordinate. Coordinates are narrowed to float, which sets the tolerances of the tests below.
float shp(int32_t family, int32_t k, const P3& p, int32_t which) {
    return SHP3(family, k, float(p[0]), float(p[1]), float(p[2]), which);
}

std::vector<P3> inside_points(const Family& f, int count) {
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937 rng(20240614);
    std::uniform_real_distribution<double> u(0.02, 0.98);
    std::vector<P3> pts;
    // The evaluation order of the three arguments is unspecified, so another compiler may hand the
    // draws to other coordinates; the points are inside either way.
    for (int i = 0; i < count; ++i) pts.push_back(f.inside(u(rng), u(rng), u(rng)));
    return pts;
}

TEST(Shp3, FunctionsAreOneAtTheirNodeAndZeroAtTheOthers) {
    for (const Family& f : families()) {
        // Checked first because later loops run k up to SHP3_NODES while others run over the node
        // list.
        ASSERT_EQ(int32_t(f.nodes.size()), SHP3_NODES[f.family]) << f.name;
        for (std::size_t j = 0; j < f.nodes.size(); ++j)
            for (std::size_t k = 0; k < f.nodes.size(); ++k)
                EXPECT_NEAR(shp(f.family, int32_t(k + 1), f.nodes[j], 1), j == k ? 1.0 : 0.0, 2e-7)
                    << f.name << " N" << k + 1 << " at node " << j + 1;
    }
}

// Since the functions add up to the constant 1, the sum of their derivatives along any axis must
// vanish.
TEST(Shp3, FunctionsSumToOneAndTheirDerivativesToZero) {
    for (const Family& f : families())
        for (const P3& p : inside_points(f, 50))
            for (int32_t which = 1; which <= 4; ++which) {
                double sum = 0.0;
                for (int32_t k = 1; k <= SHP3_NODES[f.family]; ++k) sum += shp(f.family, k, p, which);
                EXPECT_NEAR(sum, which == 1 ? 1.0 : 0.0, 5e-6) << f.name << " which " << which;
            }
}

// Every quadratic field sampled at the nodes is reproduced exactly, with its gradient.
TEST(Shp3, QuadraticFieldsAreInterpolatedExactly) {
    struct Mono {
        int a, b, c;
    };
    // The ten monomials of total degree 0 to 2: one constant, three linear and six quadratic.
    std::vector<Mono> monos;
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b)
            for (int c = 0; a + b + c <= 2; ++c) monos.push_back({a, b, c});
    // std::pow(0, 0) is 1, so the constant monomial is 1 at nodes with zero coordinates too.
    auto value = [](const Mono& m, const P3& p) {
        return std::pow(p[0], m.a) * std::pow(p[1], m.b) * std::pow(p[2], m.c);
    };
    // Lowers the exponent of the chosen axis and multiplies by it: for x y and axis 0 the result
    // is y. The early return for exponent 0 avoids the power -1, which at a zero coordinate would
    // give 0 * infinity.
    auto deriv = [](const Mono& m, const P3& p, int axis) {
        const int e[3] = {m.a, m.b, m.c};
        if (e[axis] == 0) return 0.0;
        double r = e[axis];
        for (int i = 0; i < 3; ++i) r *= std::pow(p[i], i == axis ? e[i] - 1 : e[i]);
        return r;
    };
    for (const Family& f : families())
        for (const P3& p : inside_points(f, 20))
            for (const Mono& m : monos) {
                double s[4] = {};
                for (std::size_t k = 0; k < f.nodes.size(); ++k) {
                    const double nodal = value(m, f.nodes[k]);
                    // The same nodal values weight the functions and their derivatives, so s[0]
                    // becomes the interpolated value and s[1] to s[3] its gradient.
                    for (int32_t w = 1; w <= 4; ++w) s[w - 1] += nodal * shp(f.family, int32_t(k + 1), p, w);
                }
                const std::string what = std::string(f.name) + " x^" + std::to_string(m.a) + " y^" +
                                         std::to_string(m.b) + " z^" + std::to_string(m.c);
                EXPECT_NEAR(s[0], value(m, p), 2e-6) << what;
                for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(s[axis + 1], deriv(m, p, axis), 2e-5) << what;
            }
}

TEST(Shp3, DerivativesMatchCentralDifferences) {
    // The functions return float, so h is far larger than for a double calculation: a rounding
    // error of 6e-8 is multiplied by 1 / (2 h) = 256 to about 1.5e-5, still below the tolerance of
    // 2e-3.
    const double h = 1.0 / 512.0;
    for (const Family& f : families()) {
        std::vector<P3> pts = inside_points(f, 30);
        // Here the section's half-width is 0.03. A step of h = 0.002 along any axis stays within
        // the pyramid: xi = 0.972 leaves 0.028, more than 0.015.
        if (f.family == SHP3_PYRAMID) pts.push_back({0.97, 0.01, -0.015});  // close to the apex
        for (const P3& p : pts)
            for (int32_t k = 1; k <= SHP3_NODES[f.family]; ++k)
                for (int axis = 0; axis < 3; ++axis) {
                    P3 up = p, down = p;
                    up[axis] += h;
                    down[axis] -= h;
                    const double diff = (double(shp(f.family, k, up, 1)) - double(shp(f.family, k, down, 1))) / (2 * h);
                    const double d = shp(f.family, k, p, axis + 2);
                    // The tolerance is absolute for slopes up to 1 and relative above that.
                    EXPECT_NEAR(d, diff, 2e-3 * std::max(1.0, std::fabs(diff)))
                        << f.name << " N" << k << " axis " << axis;
                }
    }
}

// At the apex the pyramid gives its limits along the axis whatever eta and zeta are.
TEST(Shp3, PyramidApexGivesTheLimitsAlongTheAxis) {
    const float h = 1e-3f;
    // At xi = 1 the section has shrunk to a point, so the second and third positions lie off the
    // element but must give the apex results.
    for (const P3 at : {P3{1, 0, 0}, P3{1, 0.3, -0.7}, P3{1, -1, 1}})
        for (int32_t k = 1; k <= 13; ++k) {
            EXPECT_EQ(shp(SHP3_PYRAMID, k, at, 1), k == 5 ? 1.0f : 0.0f) << "N" << k;
            for (int32_t w = 2; w <= 4; ++w) {
                // The limit is approximated at a distance h below the apex. The slope of N5, 4 xi
                // - 1, is 2.996 there against 3 at the apex, which already takes up the 4e-3
                // allowed; a larger h needs a larger tolerance.
                const float limit = SHP3(SHP3_PYRAMID, k, 1.0f - h, 0.0f, 0.0f, w);
                EXPECT_NEAR(shp(SHP3_PYRAMID, k, at, w), limit, 4e-3) << "N" << k << " which " << w;
            }
        }
    // The apex's own function along the axis: N5 = xi (2 xi - 1), slope 3 at the apex.
    const float up = SHP3(SHP3_PYRAMID, 5, 1.0f + h, 0.0f, 0.0f, 1);
    const float down = SHP3(SHP3_PYRAMID, 5, 1.0f - h, 0.0f, 0.0f, 1);
    // For a quadratic the central difference is exact apart from rounding: (1.003002 - 0.997002) /
    // 0.002 = 3. The upper point lies just beyond the apex, so the function must be usable at xi
    // slightly above 1.
    EXPECT_NEAR((up - down) / (2 * h), SHP3(SHP3_PYRAMID, 5, 1.0f, 0.0f, 0.0f, 2), 1e-3);
}

}  // namespace
