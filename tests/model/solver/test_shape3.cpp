// Integration rules of the three-dimensional families and the work tables SHAPE3A and SHAPE3B
// fill: weights sum to the reference volume, monomials up to each rule's degree integrate to
// their exact integrals (closed forms over each reference element), and every request copies
// the functions of its own rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/common/blkshp3.hpp"
#include "model/solver/shape3.hpp"
#include "model/solver/shp3.hpp"

using namespace model;

namespace {

double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// Integral of t^n over [-1, 1].
double sym(int n) { return n % 2 == 1 ? 0.0 : 2.0 / (n + 1); }

// Exact integrals of xi^a eta^b zeta^c over each reference element.
double brick_integral(int a, int b, int c) { return sym(a) * sym(b) * sym(c); }
double wedge_integral(int a, int b, int c) {
    // Triangle |eta| <= 1 - xi, 0 <= xi <= 1: int xi^a (1 - xi)^(b+1) sym(b) dxi = sym(b) B(a+1, b+2).
    return sym(b) * factorial(a) * factorial(b + 1) / factorial(a + b + 2) * sym(c);
}
double pyramid_integral(int a, int b, int c) {
    // Section |eta|, |zeta| <= 1 - xi: sym(b) sym(c) int xi^a (1 - xi)^(b+c+2) dxi.
    return sym(b) * sym(c) * factorial(a) * factorial(b + c + 2) / factorial(a + b + c + 3);
}
double tetra_integral(int a, int b, int c) {
    return factorial(a) * factorial(b) * factorial(c) / factorial(a + b + c + 3);
}

struct RuleCase {
    const char* name;
    int32_t ncn, ngp;
    int32_t family, count;
    double volume;
    std::function<double(int, int, int)> exact;
    std::function<bool(int, int, int)> within_degree;
};

const std::vector<RuleCase>& rule_cases() {
    auto tensor = [](int d) { return [d](int a, int b, int c) { return a <= d && b <= d && c <= d; }; };
    static const std::vector<RuleCase> cases = {
        {"brick 27", 20, 27, SHP3_BRICK, 27, 8.0, brick_integral, tensor(5)},
        {"brick 8", 20, 8, SHP3_BRICK, 8, 8.0, brick_integral, tensor(3)},
        {"brick 64", 20, 64, SHP3_BRICK, 64, 8.0, brick_integral, tensor(7)},
        {"wedge 21", 15, 21, SHP3_WEDGE, 21, 2.0, wedge_integral,
         [](int a, int b, int c) { return a + b <= 5 && c <= 5; }},
        {"wedge 64", 15, 64, SHP3_WEDGE, 64, 2.0, wedge_integral,
         [](int a, int b, int c) { return a + b <= 7 && c <= 7; }},
        {"pyramid 27", 13, 27, SHP3_PYRAMID, 27, 4.0 / 3.0, pyramid_integral,
         [](int a, int b, int c) { return a + b + c <= 5; }},
        {"tetrahedron 21", 10, 21, SHP3_TETRAHEDRON, 21, 1.0 / 6.0, tetra_integral,
         [](int a, int b, int c) { return a + b + c <= 5; }},
    };
    return cases;
}

TEST(Shape3Rules, WeightsSumToTheReferenceVolume) {
    for (const RuleCase& c : rule_cases()) {
        const Rule3& r = shape3_rule(c.ncn, c.ngp);
        ASSERT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(r.family, c.family) << c.name;
        double sum = 0.0;
        for (int p = 0; p < r.count; ++p) sum += r.weights[p];
        EXPECT_NEAR(sum, c.volume, 5e-7 * c.volume) << c.name;  // the weights carry 8 to 11 digits
    }
}

TEST(Shape3Rules, MonomialsUpToTheRulesDegreeIntegrateExactly) {
    for (const RuleCase& c : rule_cases()) {
        const Rule3& r = shape3_rule(c.ncn, c.ngp);
        int tested = 0;
        for (int a = 0; a <= 7; ++a)
            for (int b = 0; b <= 7; ++b)
                for (int cz = 0; cz <= 7; ++cz) {
                    if (!c.within_degree(a, b, cz)) continue;
                    double sum = 0.0;
                    for (int p = 0; p < r.count; ++p)
                        sum += r.weights[p] * std::pow(double(r.points[p][0]), a) *
                               std::pow(double(r.points[p][1]), b) * std::pow(double(r.points[p][2]), cz);
                    const double exact = c.exact(a, b, cz);
                    EXPECT_NEAR(sum, exact, 2e-6 * c.volume) << c.name << " xi^" << a << " eta^" << b << " zeta^" << cz;
                    ++tested;
                }
        EXPECT_GT(tested, 0) << c.name;
    }
}

// The work tables after a request hold the rule's own functions at its own points.
void expect_work_tables_of(const Rule3& r, int32_t ncn, const std::string& what) {
    const BlkShp3& w = BLKSHP3;
    for (int32_t j = 1; j <= r.count; ++j) {
        const float* p = r.points[j - 1];
        for (int32_t k = 1; k <= ncn; ++k) {
            ASSERT_EQ(w.SHN3(k, j), SHP3(r.family, k, p[0], p[1], p[2], 1)) << what << " point " << j << " node " << k;
            ASSERT_EQ(w.SHDX3(k, j), double(SHP3(r.family, k, p[0], p[1], p[2], 2))) << what;
            ASSERT_EQ(w.SHDE3(k, j), double(SHP3(r.family, k, p[0], p[1], p[2], 3))) << what;
            ASSERT_EQ(w.SHDZ3(k, j), double(SHP3(r.family, k, p[0], p[1], p[2], 4))) << what;
        }
    }
}

// Each request, in any sequence of requests, gets its own rule: the brick's 8- and 27-point
// rules are kept apart, and a repeated request after others gives the same tables.
TEST(Shape3Rules, EveryRequestCopiesItsOwnRule) {
    struct Request {
        bool b;  // SHAPE3B
        int32_t ncn, ngp;
    };
    const Request sequence[] = {{false, 20, 8},  {false, 20, 27}, {false, 20, 8}, {false, 15, 21},
                                {true, 15, 64},  {false, 13, 27}, {true, 20, 64}, {false, 10, 21},
                                {false, 20, 27}, {true, 15, 64},  {false, 15, 21}};
    for (const Request& q : sequence) {
        if (q.b) SHAPE3B(q.ncn, q.ngp);
        else SHAPE3A(q.ncn, q.ngp);
        const Rule3& r = shape3_rule(q.ncn, q.ngp);
        expect_work_tables_of(
            r, q.ncn,
            std::string(q.b ? "SHAPE3B(" : "SHAPE3A(") + std::to_string(q.ncn) + ", " + std::to_string(q.ngp) + ")");
    }
    // The 8-point rule's points are the corners of the cube scaled by 1/sqrt(3).
    const Rule3& r8 = shape3_rule(20, 8);
    EXPECT_NEAR(r8.points[0][0], 1.0 / std::sqrt(3.0), 1e-7);
    EXPECT_NEAR(r8.points[2][2], -1.0 / std::sqrt(3.0), 1e-7);
}

// A pyramid or tetrahedron has no 64-point rule: such a request gets the family's own rule.
TEST(Shape3Rules, SixtyFourPointRequestOfAPyramidOrTetrahedronGetsItsOwnRule) {
    for (int32_t ncn : {13, 10}) {
        SHAPE3B(ncn, 64);
        const Rule3& r = shape3_rule(ncn, 64);
        EXPECT_EQ(&r, &shape3_rule(ncn, ncn == 13 ? 27 : 21));
        EXPECT_EQ(r.family, ncn == 13 ? SHP3_PYRAMID : SHP3_TETRAHEDRON);
        expect_work_tables_of(r, ncn, "SHAPE3B(" + std::to_string(ncn) + ", 64)");
    }
}

TEST(Shape3Rules, WedgeRuleOf64PointsLiesInTheWedgeAndItsWeightsHalveItsVolume) {
    shape3_rule(15, 64);
    const BlkShp3& w = BLKSHP3;
    double sum = 0.0;
    for (long p = 1; p <= 64; ++p) {
        EXPECT_GT(w.WEDXI(p), 0.0f);
        EXPECT_LT(std::fabs(w.WEDETA(p)), 1.0f - w.WEDXI(p));
        EXPECT_LT(std::fabs(w.WEDZET(p)), 1.0f);
        sum += w.WEDWT(p);
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

}  // namespace
