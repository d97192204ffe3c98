#pragma once
// Element coefficients of the horizontal, depth-integrated two-dimensional elements (6-node
// triangles, 8-node quadrilaterals).

#include <cstdint>

namespace model {

/// Element matrix and right-hand sides of two-dimensional element N for the current pass.
/// MODE 0: geometry only (plan area into `AREA`(N), `AREA2`(N), `EVOL`(N, 0)); MODE 1 or 3:
/// matrix `ESTIFM`(1..NCN, 1..NCN), right-hand sides `F`(1..NCN, 1..NQG) added into `R1`, masses
/// added into `EMASS`(N, 1..NQAL); MODE 2: as 1 without the matrix (it stays zero).
/// Sets `NCN` (6 when `NOP`(N, 7) is 0, else 8). Stops with 7511 on a diffusion coefficient below
/// the element type's minimum in water deeper than 0.1.
void COEF2(int32_t& N, int32_t& MODE);

}  // namespace model
