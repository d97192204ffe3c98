#pragma once
// Three-dimensional elements for element-routine tests: each family's nodes at their reference
// positions, carried into the model's blocks through a map of the reference element, with the
// settings of coef_fixture.hpp.

#include <array>
#include <cstdint>
#include <vector>

#include "coef_fixture.hpp"

namespace coef3test {

using namespace coeftest;
using P3 = std::array<double, 3>;

/// The four families by node count.
inline constexpr int32_t FAMILIES[4] = {20, 15, 13, 10};

inline const char* family_name(int32_t ncn) {
    switch (ncn) {
        case 20: return "brick";
        case 15: return "wedge";
        case 13: return "pyramid";
        default: return "tetrahedron";
    }
}

/// Volume of the reference element of each family.
inline double reference_volume(int32_t ncn) {
    switch (ncn) {
        case 20: return 8.0;
        case 15: return 2.0;
        case 13: return 4.0 / 3.0;
        default: return 1.0 / 6.0;
    }
}

/// Node positions (xi, eta, zeta) of the family's reference element in element node order.
inline std::vector<P3> reference_nodes(int32_t ncn) {
    switch (ncn) {
        case 20: {
            const double face[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
            std::vector<P3> r;
            for (const auto& f : face) r.push_back({f[0], f[1], -1});
            for (int c : {0, 2, 4, 6}) r.push_back({face[c][0], face[c][1], 0});
            for (const auto& f : face) r.push_back({f[0], f[1], 1});
            return r;
        }
        case 15: {
            const double tri[6][2] = {{0, -1}, {0.5, -0.5}, {1, 0}, {0.5, 0.5}, {0, 1}, {0, 0}};
            std::vector<P3> r;
            for (const auto& t : tri) r.push_back({t[0], t[1], -1});
            for (int c : {0, 2, 4}) r.push_back({tri[c][0], tri[c][1], 0});
            for (const auto& t : tri) r.push_back({t[0], t[1], 1});
            return r;
        }
        case 13:
            return {{0, 1, -1},       {0, 0, -1},       {0, -1, -1},    {0.5, -0.5, -0.5}, {1, 0, 0},
                    {0.5, 0.5, -0.5}, {0, 1, 0},        {0, -1, 0},     {0, 1, 1},         {0, 0, 1},
                    {0, -1, 1},       {0.5, -0.5, 0.5}, {0.5, 0.5, 0.5}};
        default:
            return {{0, 0, 0},   {0, 0, 0.5}, {0, 0, 1},     {0.5, 0, 0.5}, {1, 0, 0},
                    {0.5, 0, 0}, {0, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0.5, 0}, {0, 1, 0}};
    }
}

/// Element e of `ncn` nodes on nodes first .. first + ncn - 1, node k at map(reference position
/// k); material code imat, type code of the family, direction 0.
template <class Map>
void set_solid(int32_t e, int32_t ncn, Map map, int32_t imat = 1, int32_t first = 1) {
    const std::vector<P3> r = reference_nodes(ncn);
    for (int32_t k = 0; k < ncn; ++k) {
        const int32_t n = first + k;
        const P3 x = map(r[std::size_t(k)]);
        for (int i = 0; i < 3; ++i) BLKXYZ.CORD(n, i + 1) = x[std::size_t(i)];
        BLKNOD.NOP(e, k + 1) = n;
    }
    BLKNOD.IMAT(e) = imat;
    BLKNOD.NCORN(e) = ncn;
    BLKNOD.NETYP(e) = ncn == 20 ? 21 : ncn == 15 ? 22 : ncn == 13 ? 23 : 24;
    BLKNOD.TH(e) = 0.0f;
}

/// A smooth map of the reference element with curved edges and no symmetry left; its Jacobian
/// stays positive over every family's reference element.
inline P3 distorted(const P3& r) {
    const double xi = r[0], eta = r[1], zeta = r[2];
    return {2.0 + 1.1 * xi + 0.15 * eta + 0.1 * zeta + 0.08 * xi * eta - 0.05 * zeta * zeta,
            1.0 + 0.1 * xi + 0.95 * eta + 0.05 * zeta + 0.06 * xi * xi,
            -1.5 + 0.05 * xi + 0.1 * eta + 0.7 * zeta + 0.04 * xi * zeta};
}

/// The settings of coef_fixture.hpp for `nqal` constituents, and what the three-dimensional
/// elements read besides: `ZSCL` 1, no vertical velocity, no eddy diffusivity.
inline void reset_solid_state(int32_t nqal = 1) {
    reset_state(nqal);
    BLK1.ZSCL = 1.0f;
    for (int32_t n = 1; n <= NODES; ++n) {
        BLKNOD.EZ(n) = 0.0f;
        BLKNOD.RHO(n) = 0.0f;
    }
    for (int32_t e = 1; e <= ELEMS; ++e) {
        BLKNOD.TH(e) = 0.0f;
        BLKNOD.NCORN(e) = 0;
        BLKLOD.AREA3(e) = 0.0f;
    }
}

}  // namespace coef3test
