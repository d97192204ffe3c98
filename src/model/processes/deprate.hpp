#pragma once
// Deposition velocity of cohesive sediment.

namespace model {

/// Deposition velocity VDEPR [out]: WSNOD at every node; at the bottom node of every surface
/// node's line reduced by the bed shear, (1 - TAUB / TAUCD) * WSNOD, and 0 from TAUCD on.
void DEPRATE();

}  // namespace model
