#pragma once
// Element coefficients of the one-dimensional 3-node channel elements (trapezoidal channel, an
// optional off-channel storage section, a flow direction per node).

#include <cstdint>

namespace model {

/// Element matrix and right-hand sides of one-dimensional element N for the current pass.
/// MODE 0: geometry only: direction `TH`(N) of the chord from node 1 to node 3 and the curved
/// length into `AREA`(N) and `AREA2`(N); `EVOL`(N, 0) = 0. MODE 1 or 3: the element as a straight
/// line of length `AREA`(N) (left by the geometry pass): matrix `ESTIFM`(1..3, 1..3),
/// right-hand sides `F`(1..3, 1..NQG) added into `R1`, masses added into `EMASS`(N, 1..NQAL),
/// water-surface area into `EVOL`(N, 0); MODE 2: as 1 without the matrix (it stays zero).
/// Sets `NCN` (`NCORN`(N); 3 for a five-node element below 900). An element with
/// `IMAT`(N) mod 5000 above 900 gets zero matrix and right-hand sides.
/// Stops with 7501 when the channel width at an end node is missing (0 or less); stops with a
/// message naming the element when its end nodes coincide or a node slot is empty, and when the
/// diffusion option lies outside 0..5.
void COEF1(int32_t& N, int32_t& MODE);

}  // namespace model
