#pragma once
// Element coefficients of the two-dimensional junction elements (material codes 904-997):
// depth-integrated advection and a dispersion tensor of their own, no sources.

#include <cstdint>

namespace model {

/// Element matrix and right-hand sides of junction element N (6 or 8 nodes), called by the
/// frontal solver with MODE 1 and by the re-solution with MODE 2 (right-hand sides only). Area into `AREA`(N) and `AREA2`(N) (MODE 0 stops there).
/// The dispersion comes from `DIFF`(IMAT, 1..2) and `DMIN`(IMAT, 1..2) of the element's full
/// material code: along the flow `DIFF`(IMAT, 1) times the speed (200 when it is 0.1 or
/// less), across it `DIFF`(IMAT, 2) times that (0.2 when it is 0.01 or less), each at least
/// its minimum once the speed exceeds 0.01. Matrix `ESTIFM`(1..NCN, 1..NCN) (storage only in a
/// step with `DELT` not 0) and one right-hand side `F`(1..NCN, K) per member K = 1..NQG, added
/// into `R1`. Sets `NCN`; changes no other setting of the run.
void COEFJ(int32_t& N, int32_t& MODE);

}  // namespace model
