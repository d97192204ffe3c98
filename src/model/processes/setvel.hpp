#pragma once
// Settling velocity, bed shear and wave shear of cohesive sediment and sand.

namespace model {

/// Settling velocity of cohesive sediment at every node. Not built in this version: a run
/// carrying cohesive sediment stops with a message naming it.
void SETVEL();

/// Bed shear stress and shear velocity at every node. Not built in this version: a run that
/// needs it (cohesive sediment or sand) stops with a message naming it.
void BEDSHR();

/// Wave-induced bed shear at every node. Not built in this version: a run carrying cohesive
/// sediment stops with a message naming it.
void WAVESHR();

}  // namespace model
