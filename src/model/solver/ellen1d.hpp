#pragma once
// Curved length of a one-dimensional element.

#include <cstdint>

namespace model {

/// Length of the 3-node line element N along its quadratic curve, by the 4-point Gauss rule,
/// into `AREA`(N). Coordinates are taken in a frame through node 1 turned by `TH`(N); sets `NCN`
/// to the element's node count `NCORN`(N).
void ELLEN1D(int32_t N);

}  // namespace model
