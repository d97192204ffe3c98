#pragma once
// Mass and surface erosion of the cohesive bed.

namespace model {

/// Mass erosion: removes whole deposited layers, from the top, whose critical shear the bed
/// shear reaches (never the bottom layer), and sets the mass-erosion source ERATE1 [out],
/// g/m2/s, at the bottom nodes.
void EROSMASS();

/// Surface erosion, once the upper deposited layers are empty: thins the bottom deposited layer
/// at (TAUB / TAUL - 1) * ERMBOT, then the consolidated layers at their own rates, and sets the
/// surface-erosion source ERATE2 [out], g/m2/s, at the bottom nodes.
void EROSSURF();

/// The time (s) over which a step's bed exchange is spread: DELT, or one day in a steady step.
float exchange_step();

}  // namespace model
