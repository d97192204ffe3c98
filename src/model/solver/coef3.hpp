#pragma once
// Element coefficients of the three-dimensional quadratic elements under a layered mesh:
// 20-node bricks, 15-node wedges, 13-node pyramids and 10-node tetrahedra.
//
// The element is integrated in its reference geometry (node z the elevation the network gave
// it) and the present water column is stretched over the reference column: with the bed a, the
// depth H and the reference depth Zr = ELEV - a at a point, horizontal terms carry H/Zr and the
// vertical velocity is the transformed W* = W Zr - (z - a) dH/dt - (U z_x + V z_y) Zr.

#include <cstdint>

namespace model {

/// Element matrix and right-hand sides of three-dimensional element N for the current pass.
/// The family comes from `NCORN`(N) (20 brick, 15 wedge, 13 pyramid, 10 tetrahedron); `IMAT`(N)
/// above 100 asks for the 64-point rules (a pyramid or tetrahedron keeps its 27- or 21-point rule).
/// MODE 0: `AREA2`(N) := the element's volume, nothing else. MODE 1 or 3: matrix
/// `ESTIFM`(1..NCN, 1..NCN), right-hand sides `F`(1..NCN, 1..NQG) added into `R1`, masses added
/// into `EMASS`(N, 1..NQAL). MODE 2: as 1 without the matrix (it stays zero); the right-hand sides
/// are those of mode 1 bit for bit. Sets `NCN`, `RHO` of the element's nodes and, per point,
/// `ZDEP`, `SETV` and `SEDSRC` for the source terms. Form by `INOTR` (1 untransformed, any other
/// value transformed). Vertical diffusion: `DIFF`(m, 3) Zr/H, under options 0-3 times the
/// stratification factor of the point's density gradient; under option 4 the nodes' `EZ`
/// interpolated, divided by H and scaled by `DIFF`(m, 3) over the coefficient the lines' `EZ`
/// was formed with (taken as it is when that is 0), which is `DIFF`(m, 3) Zr/H for every
/// material in unstratified water; the depth H is at least 0.001. Stops with 7521 on `IDIFF`
/// outside 0..5 and 7522 on an along-flow coefficient below `DMIN`(m, 1).
void COEF3(int32_t& N, int32_t& MODE);

}  // namespace model
