// Volume identity of the network: the volume elements of a column, integrated with the
// three-dimensional rules, fill the column exactly (plan area times depth), and every
// integration point has a positive Jacobian. The expected volume comes from the surface mesh
// alone; the geometry of each element is completed here from its corner nodes (mid-side and
// mid-height nodes at the midpoints of their edges).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "model/common/blocks.hpp"
#include "model/mesh/threed.hpp"
#include "model/mesh/threed_fixture.hpp"
#include "model/solver/shape3.hpp"

using namespace model;
using meshtest::SurfaceMesh;

namespace {

using P3 = std::array<double, 3>;

// Mid-side node: the two corners of its edge, by element node count.
const std::map<int32_t, std::vector<std::array<int, 3>>>& edges() {
    static const std::map<int32_t, std::vector<std::array<int, 3>>> e = {
        {20,
         {{2, 1, 3},
          {4, 3, 5},
          {6, 5, 7},
          {8, 7, 1},
          {9, 1, 13},
          {10, 3, 15},
          {11, 5, 17},
          {12, 7, 19},
          {14, 13, 15},
          {16, 15, 17},
          {18, 17, 19},
          {20, 19, 13}}},
        {15,
         {{2, 1, 3},
          {4, 3, 5},
          {6, 5, 1},
          {7, 1, 10},
          {8, 3, 12},
          {9, 5, 14},
          {11, 10, 12},
          {13, 12, 14},
          {15, 14, 10}}},
        {13, {{2, 1, 3}, {4, 3, 5}, {6, 5, 1}, {7, 1, 9}, {8, 3, 11}, {10, 9, 11}, {12, 5, 11}, {13, 5, 9}}},
        {10, {{2, 1, 3}, {4, 3, 5}, {6, 5, 1}, {7, 1, 10}, {8, 3, 10}, {9, 5, 10}}},
    };
    return e;
}

// Node positions of volume element e: its corner nodes from CORD, its mid-side nodes midway.
std::vector<P3> element_geometry(int32_t e) {
    const int32_t ncn = BLKNOD.NCORN(e);
    std::vector<P3> x(std::size_t(ncn) + 1);
    std::vector<bool> mid(std::size_t(ncn) + 1, false);
    for (const auto& [m, a, b] : edges().at(ncn)) mid[std::size_t(m)] = true;
    for (int32_t k = 1; k <= ncn; ++k) {
        if (mid[std::size_t(k)]) continue;
        const int32_t n = BLKNOD.NOP(e, k);
        EXPECT_GT(BLKXYZ.CORD(n, 1), double(BLK1.UNSET)) << "corner node " << n << " of element " << e;
        x[std::size_t(k)] = {BLKXYZ.CORD(n, 1), BLKXYZ.CORD(n, 2), BLKXYZ.CORD(n, 3)};
    }
    for (const auto& [m, a, b] : edges().at(ncn))
        for (int i = 0; i < 3; ++i) x[std::size_t(m)][i] = (x[std::size_t(a)][i] + x[std::size_t(b)][i]) / 2.0;
    return x;
}

// Volume of element e by the rule of an (ncn, ngp) request; every point's Jacobian positive.
double element_volume(int32_t e, int32_t ngp) {
    const int32_t ncn = BLKNOD.NCORN(e);
    const std::vector<P3> x = element_geometry(e);
    if (ngp == 64) SHAPE3B(ncn, ngp);
    else SHAPE3A(ncn, ngp);
    const Rule3& r = shape3_rule(ncn, ngp);
    const BlkShp3& s = BLKSHP3;
    double volume = 0.0;
    for (int32_t j = 1; j <= r.count; ++j) {
        double J[3][3] = {};
        for (int32_t k = 1; k <= ncn; ++k) {
            const double d[3] = {s.SHDX3(k, j), s.SHDE3(k, j), s.SHDZ3(k, j)};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) J[a][b] += d[a] * x[std::size_t(k)][b];
        }
        const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                           J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                           J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
        EXPECT_GT(det, 0.0) << "element " << e << " (" << ncn << " nodes) point " << j;
        volume += r.weights[j - 1] * det;
    }
    return volume;
}

struct VolumeCase {
    const char* name;
    SurfaceMesh mesh;
    double area;
};

std::vector<VolumeCase> volume_cases() {
    using meshtest::quadrilateral;
    using meshtest::triangle;
    std::vector<VolumeCase> c = {
        {"quadrilateral 2,2,2,2", quadrilateral({2, 2, 2, 2}), 1.0},
        {"quadrilateral 1,1,2,2", quadrilateral({1, 1, 2, 2}), 1.0},
        {"quadrilateral 3,3,2,2", quadrilateral({3, 3, 2, 2}), 1.0},
        {"quadrilateral 3,2,2,3", quadrilateral({3, 2, 2, 3}), 1.0},
        {"triangle 2,2,2", triangle({2, 2, 2}), 0.5},
        {"triangle 2,2,1", triangle({2, 2, 1}), 0.5},
        {"triangle 1,3,3", triangle({1, 3, 3}), 0.5},
        {"triangle 3,1,1", triangle({3, 1, 1}), 0.5},
        {"triangle 1,2,4", triangle({1, 2, 4}), 0.5},
    };
    // Unequal fractions, different at every corner: slanted layer interfaces.
    const std::vector<float> f[4] = {
        {0.2f, 0.3f, 0.5f, 1.0f}, {3.0f, 1.0f, 2.0f, 1.0f}, {1.0f, 1.0f, 6.0f, 1.0f}, {0.5f, 0.1f, 0.4f, 1.0f}};
    for (VolumeCase& v : c)
        for (int32_t corner = 1, i = 0; corner <= 7; corner += 2, ++i) v.mesh.fractions[corner] = f[i];
    return c;
}

TEST(ThreedVolumes, VolumeElementsOfAColumnFillItAndHavePositiveJacobians) {
    for (const VolumeCase& c : volume_cases()) {
        SCOPED_TRACE(c.name);
        meshtest::load_surface_mesh(c.mesh);
        THREED();
        const double depth = double(c.mesh.elev) - double(c.mesh.bed);
        for (const bool sixty_four : {false, true}) {
            double volume = 0.0;
            int32_t count = 0;
            for (int32_t e = 1; e <= BLK1.NE; ++e) {
                if (BLKNOD.NETYP(e) / 10 != 2) continue;
                ++count;
                const int32_t ncn = BLKNOD.NCORN(e);
                volume += element_volume(e, sixty_four ? 64 : (ncn == 20 || ncn == 13 ? 27 : 21));
            }
            EXPECT_GT(count, 1);
            EXPECT_NEAR(volume, c.area * depth, 1e-6 * c.area * depth) << (sixty_four ? "64 points" : "standard");
        }
    }
}

TEST(ThreedVolumes, EightPointBrickRuleFillsTheColumnToo) {
    meshtest::load_surface_mesh(meshtest::quadrilateral({3, 3, 3, 3}));
    THREED();
    double volume = 0.0;
    for (int32_t e = 1; e <= BLK1.NE; ++e)
        if (BLKNOD.NETYP(e) == 21) volume += element_volume(e, 8);
    EXPECT_NEAR(volume, 10.0, 1e-5);
}

}  // namespace
