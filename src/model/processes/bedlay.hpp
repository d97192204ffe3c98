#pragma once
// Cohesive bed: deposition, erosion and the bed layers.

#include <cstdint>

namespace model {

/// Deposition velocity VDEPR [out]: WSNOD at every node; at the bottom node of every surface
/// node's line reduced by the bed shear, (1 - TAUB / TAUCD) * WSNOD, and 0 from TAUCD on.
void DEPRATE();

/// Mass erosion: removes whole deposited layers, from the top, whose critical shear the bed
/// shear reaches (never the bottom layer), and sets the mass-erosion source ERATE1 [out],
/// g/m2/s, at the bottom nodes.
void EROSMASS();

/// Surface erosion, once the upper deposited layers are empty: thins the bottom deposited layer
/// at (TAUB / TAUL - 1) * ERMBOT, then the consolidated layers at their own rates, and sets the
/// surface-erosion source ERATE2 [out], g/m2/s, at the bottom nodes.
void EROSSURF();

/// Bed layers of every surface node. MODE 1 (initialisation) places the initial deposit
/// THKLAY(n, 15), or takes the layers of a restart file as they are; MODE 2 (end of a step)
/// places the step's deposition. Both refresh TAUBI and write the bed tables to the listing.
void BEDLAY(int32_t& MODE);

/// The time (s) over which a step's bed exchange is spread: DELT, or one day in a steady step.
float exchange_step();

}  // namespace model
