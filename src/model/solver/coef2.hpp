#pragma once
// Element coefficients of the horizontal, depth-integrated two-dimensional elements (6-node
// triangles, 8-node quadrilaterals). The routine of coef2.cpp is the reference body, point by
// point; its tuned body in vector lanes (parallel/coef2_lanes.hpp) gives the same bits and runs
// in its place unless a tuned::Reference guard lives.

#include <cstdint>

#include "model/common/blkshp2.hpp"
#include "model/solver/scatter_rhs.hpp"

namespace model {

/// Element matrix and right-hand sides of two-dimensional element N for the current pass.
/// MODE 0: geometry only (plan area into `AREA`(N), `AREA2`(N), `EVOL`(N, 0)); MODE 1 or 3:
/// matrix `ESTIFM`(1..NCN, 1..NCN), right-hand sides `F`(1..NCN, 1..NQG) added into `R1`, masses
/// added into `EMASS`(N, 1..NQAL); MODE 2: as 1 without the matrix (it stays zero).
/// Sets `NCN` (6 when `NOP`(N, 7) is 0, else 8). Stops with 7511 on a diffusion coefficient below
/// the element type's minimum in water deeper than 0.1.
void COEF2(int32_t& N, int32_t& MODE);

/// COEF2 with the right-hand sides added into `rhs` instead of `R1`.
void coef2_into(int32_t N, int32_t MODE, const RhsTarget& rhs);

/// The plan area of element N from the shape tables shp of its rule (as SHAPE2D leaves them),
/// into `AREA`(N), `AREA2`(N) and `EVOL`(N, 0): what the geometry pass computes of the element.
void coef2_plan_area(int32_t N, const BlkShp2& shp);

}  // namespace model
