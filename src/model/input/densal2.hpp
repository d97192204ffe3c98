#pragma once
// Density of water from salinity, and its derivative.

#include <cstdint>

namespace model {

/// Density of water of salinity S in the unit system IU (1 or 2).
float DENSAL2(float S, int32_t IU);
/// Linear salinity density (1 + 0.001 S) x 1.94 in the unit system IU.
float DENSAL(float S, int32_t IU);
/// Derivative of DENSAL2 with respect to S.
float DDENSAL(float S, int32_t IU);

}  // namespace model
