#pragma once
// Cohesive bed: deposition, erosion and the bed layers.

#include <cstdint>

namespace model {

/// Deposition rate of cohesive sediment at every node. Not built in this version: a run
/// carrying cohesive sediment stops with a message naming it.
void DEPRATE();

/// Mass erosion of the cohesive bed at every node. Not built in this version: stops the run.
void EROSMASS();

/// Surface erosion of the cohesive bed at every node. Not built in this version: stops the run.
void EROSSURF();

/// Bed layers of every node: MODE 1 at initialisation, 2 at the end of every step.
/// Not built in this version: a run carrying cohesive sediment stops with a message naming it.
void BEDLAY(int32_t& MODE);

}  // namespace model
