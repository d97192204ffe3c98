#pragma once
// Cohesive bed: the bed layers.

#include <cstdint>

namespace model {

/// Bed layers of every surface node. MODE 1 (initialisation) places the initial deposit
/// THKLAY(n, 15), or takes the layers of a restart file as they are; MODE 2 (end of a step)
/// places the step's deposition. Both refresh TAUBI and write the bed tables to the listing.
void BEDLAY(int32_t& MODE);

}  // namespace model
