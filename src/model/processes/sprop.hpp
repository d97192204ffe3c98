#pragma once
// Cohesive-sediment properties of the constituent-definition file and the per-node viscosity.

namespace model {

/// Reads the cohesive-sediment property lines of the constituent-definition file (channel
/// IUZQK) from the CSS1 line on. Not built yet: the run stops with a message (the
/// station-weights runs carry no cohesive sediment).
void SPROP();

/// Fills the kinematic viscosity VISCN(1..NP) [out], m2/s, from the temperature constituent
/// CONC(ITEMP, n) when one is carried, else with the value at 20 degrees C.
void VISCOS();

}  // namespace model
