#pragma once
// Curved length of a one-dimensional element.

#include <cstdint>

namespace model {

/// Length of the 3-node line element N along its quadratic curve, by the 4-point Gauss rule,
/// into `AREA`(N). Coordinates are taken in a frame through node 1 turned by `TH`(N); sets `NCN`
/// to the element's node count `NCORN`(N).
void ELLEN1D(int32_t N);

/// Length along the quadratic curve through nodes n1, n2, n3 (s = 0, 1/2, 1) by the 4-point
/// Gauss rule: the sum of 0.5 `GWT4`(p) sqrt(x'^2 + y'^2) with x', y' the derivatives along s of
/// the plan coordinates (`CORD`) in a frame through n1 turned by th (radians).
double curved_length(int32_t n1, int32_t n2, int32_t n3, float th);

}  // namespace model
