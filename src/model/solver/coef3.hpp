#pragma once
// Element coefficients of the three-dimensional elements (20-node bricks, 15-node wedges, 13-node pyramids, 10-node tetrahedra).

#include <cstdint>

namespace model {

/// Element routine of the three-dimensional elements (20-node bricks, 15-node wedges, 13-node pyramids, 10-node tetrahedra): (element number, mode), modes as the
/// other element routines (0 geometry, 1 or 3 matrix and right-hand sides, 2 right-hand sides).
/// Not available in this build: an element of this kind stops the run with a message.
void COEF3(int32_t& N, int32_t& MODE);

}  // namespace model
