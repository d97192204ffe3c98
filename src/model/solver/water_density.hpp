#pragma once
// The water density at a node.

#include <cstdint>

namespace model {

/// Water density of node n (kg/m3): `DENSAL2` of the salinity constituent when there is one,
/// else `DENTEM` of the temperature constituent when there is one, else 1001.04.
float water_density(int32_t n);

}  // namespace model
