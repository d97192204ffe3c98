#pragma once
// Shape functions of the quadratic three-dimensional elements: the 20-node brick, the 15-node
// wedge, the 13-node pyramid and the 10-node tetrahedron, with their local derivatives.
//
// Local coordinates (xi, eta, zeta):
// - brick: the cube [-1, 1]^3; nodes 1-8 the face zeta = -1 in the order of the 8-node
//   quadrilateral, 9-12 the mid-height nodes under its corners, 13-20 the face zeta = +1;
// - wedge: the triangle (0, -1), (1, 0), (0, 1) in (xi, eta) times zeta in [-1, 1], triangle
//   coordinates L1 = (1 - xi - eta)/2, L2 = xi, L3 = (1 - xi + eta)/2; nodes 1-6 the triangle at
//   zeta = -1 (vertex, mid-side, ...), 7-9 the mid-height nodes under L1, L2, L3, 10-15 the
//   triangle at zeta = +1;
// - pyramid: the base square xi = 0, |eta|, |zeta| <= 1, apex (1, 0, 0); the section at xi is
//   |eta|, |zeta| <= 1 - xi. Nodes 1 (0, 1, -1), 2 (0, 0, -1), 3 (0, -1, -1), 4 (1/2, -1/2, -1/2),
//   5 the apex, 6 (1/2, 1/2, -1/2), 7 (0, 1, 0), 8 (0, -1, 0), 9 (0, 1, 1), 10 (0, 0, 1),
//   11 (0, -1, 1), 12 (1/2, -1/2, 1/2), 13 (1/2, 1/2, 1/2);
// - tetrahedron: xi, eta, zeta >= 0, xi + eta + zeta <= 1, vertex coordinates
//   V1 = 1 - xi - eta - zeta, V2 = zeta, V3 = xi, V4 = eta; nodes V1, mid(V1, V2), V2,
//   mid(V2, V3), V3, mid(V3, V1), mid(V1, V4), mid(V2, V4), mid(V3, V4), V4.

#include <cstdint>

namespace model {

/// Shape-function families of SHP3.
enum Shp3Family : int32_t { SHP3_TETRAHEDRON = 1, SHP3_WEDGE = 2, SHP3_BRICK = 3, SHP3_PYRAMID = 4 };

/// Node counts of the families, indexed by family (0 unused).
inline constexpr int32_t SHP3_NODES[5] = {0, 10, 15, 20, 13};

/// Function k of `family` at (xi, eta, zeta), in 4-byte arithmetic: which = 1 the value N_k,
/// 2 dN_k/dxi, 3 dN_k/deta, 4 dN_k/dzeta. The pyramid's functions are rational in zeta / (1 - xi);
/// at xi = 1 (the apex) they give the apex's limits whatever eta and zeta are. A node or `which`
/// outside the family's range gives 0.
float SHP3(int32_t family, int32_t k, float xi, float eta, float zeta, int32_t which);

}  // namespace model
