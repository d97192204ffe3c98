#pragma once
// Element coefficients of the width-averaged vertical elements (also the two-dimensional elements of special material codes).

#include <cstdint>

namespace model {

/// Element routine of the width-averaged vertical elements (also the two-dimensional elements of special material codes): (element number, mode), modes as the
/// other element routines (0 geometry, 1 or 3 matrix and right-hand sides, 2 right-hand sides).
/// Not available in this build: an element of this kind stops the run with a message.
void COEFV(int32_t& N, int32_t& MODE);

}  // namespace model
