#pragma once
// Element coefficients of the three-dimensional elements: 20-node bricks, 15-node wedges,
// 13-node pyramids and 10-node tetrahedra.

#include <cstdint>

namespace model {

/// Element routine of this element kind, called as (element number, mode) with the modes of every
/// element routine (0 geometry, 1 or 3 matrix and right-hand sides, 2 right-hand sides only).
/// Not available in this build: an element of this kind stops the run with a message.
void COEF3(int32_t& N, int32_t& MODE);

}  // namespace model
