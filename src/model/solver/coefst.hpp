#pragma once
// Element coefficients of the surface, bed and side faces of the three-dimensional network.
// A face carries no advection, diffusion or storage: it integrates over its area (or, for the
// 3-node line faces of one-dimensional columns, over its length times the channel width) the
// exchange terms that the source terms give for its place in the column: fluxes through the
// water surface or the bed and the settling loss through the bed.

#include <cstdint>

namespace model {

/// Element matrix and right-hand sides of face N (1000 < `IMAT`(N) < 5000): kind `IMAT`(N)/1000,
/// 1 surface, 2 bed, 3 or 4 side. `NCN` := `NCORN`(N): 3 a line face (4 points; sets `TH`(N)
/// to the chord's direction), 6 or 8 a plane face (7 or 9 points when `IMAT`(N) mod 1000 is below
/// 100, else 16; points with |det J| below 0.0001 times the face's length are skipped). A plane
/// side face returns after zeroing. MODE 0: `AREA2`(N) := the face integral (`AREA3`(N) := 0).
/// MODE 1 or 3: per point with weight a and the source terms of the point,
/// `F`(i, K) += N_i a ((`DKR` - WS) C + `SRC`) for each member and
/// `ESTIFM`(i, j) += N_i N_j a (WS - `DKR`) of the first member when its rate enters the matrix;
/// the right-hand sides are added into `R1`. MODE 2: as 1 without the matrix. The bed face gives
/// the source terms the bed concentrations `CONB`; every face gives them its point velocity.
void COEFST(int32_t& N, int32_t& MODE);

}  // namespace model
