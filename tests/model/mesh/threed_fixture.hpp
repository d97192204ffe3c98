#pragma once
// Small layered surface meshes as the geometry input leaves them for the network construction:
// connectivity, type codes, levels per node (layers + 1), layer fractions, bed elevations,
// positions and boundary marks.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "mesh_fixture.hpp"
#include "model/common/blocks.hpp"

namespace meshtest {

struct SurfaceElement {
    std::vector<int32_t> nop;  // slots 1..
    int32_t imat = 1;
    int32_t netyp = 16;
};

struct SurfaceMesh {
    int32_t np = 0;
    std::vector<SurfaceElement> elements;
    std::map<int32_t, int32_t> layers;                // layers per node (others none)
    std::map<int32_t, std::vector<float>> fractions;  // layer fractions per node
    std::map<int32_t, std::array<double, 2>> xy;      // plan positions
    std::vector<int32_t> boundary;                    // nodes with NBOUND 1
    float elev = 0.0f;
    float bed = -10.0f;  // AO of every node
};

/// The blocks as GETGEO and the boundary marks leave them for `m`; the order is the element order.
inline void load_surface_mesh(const SurfaceMesh& m) {
    using namespace model;
    fresh_mesh_blocks();
    BLKNOD.NETYP.fill(0);
    BLKNOD.NOLAY.fill(0);
    BLKNOD.NBELOW.fill(0);
    BLKNOD.VDFAC.fill(0.0f);
    BLK1.ELEV = m.elev;
    BLK1.NP = m.np;
    BLK1.NE = int32_t(m.elements.size());
    BLK1.NPSURF = m.np;
    BLK1.NESURF = BLK1.NE;
    BLK1.NE3D = BLK1.NE;
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const SurfaceElement& s = m.elements[std::size_t(e - 1)];
        for (std::size_t k = 0; k < s.nop.size(); ++k) BLKNOD.NOP(e, long(k + 1)) = s.nop[k];
        BLKNOD.IMAT(e) = s.imat;
        BLKNOD.NETYP(e) = s.netyp;
        BLKNOD.NCORN(e) = int32_t(s.nop.size());
        BLKNOD.NCORN2(e) = int32_t(s.nop.size());
        BLKNOD.ELORD(e) = e;
    }
    for (int32_t n = 1; n <= m.np; ++n) {
        const auto l = m.layers.find(n);
        BLKNOD.NDEP(n) = (l == m.layers.end() ? 0 : l->second) + 1;
        BLKNOD.AO(n) = m.bed;
    }
    for (const auto& [n, f] : m.fractions)
        for (std::size_t i = 0; i < f.size(); ++i) BLKLAY.LAYFR(n, long(i + 1)) = f[i];
    for (const auto& [n, p] : m.xy) {
        BLKXYZ.CORD(n, 1) = p[0];
        BLKXYZ.CORD(n, 2) = p[1];
    }
    for (int32_t n : m.boundary) BLKNOD.NBOUND(n) = 1.0f;
}

/// Unit square quadrilateral, nodes 1..8 (corners 1, 3, 5, 7), every side on the boundary, with
/// the given layers at corners 1, 3, 5, 7.
inline SurfaceMesh quadrilateral(std::array<int32_t, 4> corner_layers) {
    SurfaceMesh m;
    m.np = 8;
    m.elements = {{{1, 2, 3, 4, 5, 6, 7, 8}}};
    const double xy[8][2] = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    for (int32_t n = 1; n <= 8; ++n) m.xy[n] = {xy[n - 1][0], xy[n - 1][1]};
    for (int32_t c = 0; c < 4; ++c) m.layers[2 * c + 1] = corner_layers[std::size_t(c)];
    m.boundary = {2, 4, 6, 8};
    return m;
}

/// Right triangle (0, 0), (1, 0), (0, 1), nodes 1..6 (corners 1, 3, 5), every side on the
/// boundary, with the given layers at corners 1, 3, 5.
inline SurfaceMesh triangle(std::array<int32_t, 3> corner_layers) {
    SurfaceMesh m;
    m.np = 6;
    m.elements = {{{1, 2, 3, 4, 5, 6}}};
    const double xy[6][2] = {{0, 0}, {0.5, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {0, 0.5}};
    for (int32_t n = 1; n <= 6; ++n) m.xy[n] = {xy[n - 1][0], xy[n - 1][1]};
    for (int32_t c = 0; c < 3; ++c) m.layers[2 * c + 1] = corner_layers[std::size_t(c)];
    m.boundary = {2, 4, 6};
    return m;
}

}  // namespace meshtest
