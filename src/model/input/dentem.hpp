#pragma once
// Density of water from temperature, and its derivative.

#include <cstdint>

namespace model {

/// Unit factor of the density routines: IU = 1 slugs per cubic foot, IU = 2 kg per cubic metre.
float density_unit(int32_t IU);

/// Density of water at temperature T (deg C) in the unit system IU (1 or 2).
float DENTEM(float T, int32_t IU);
/// Derivative of DENTEM with respect to T.
float DDENTEM(float T, int32_t IU);

}  // namespace model
