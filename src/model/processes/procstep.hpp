#pragma once
// Process phases of a time step.

#include <cstdint>

namespace model {

/// Process phase MODE: 0 once per step before the solution sets, 1 at the start of every
/// iteration, 2 at the end of the step; other values do nothing.
/// Mode 0 advances the clock `HOUR`, `TET`, `DAYOFY`, `IYR` by `DELT` when no heat budget runs.
void PROCSTEP(int32_t& MODE);

}  // namespace model
