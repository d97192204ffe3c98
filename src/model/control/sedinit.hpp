#pragma once
// Defaults of the density-gradient tables and of the relative density.

namespace model {

/// Sets DGA, DGB, DGMAX = 0 and DGT, USTAR_MIN = 1.0 for every material type, and DENSR to
/// the 4-byte fresh-water value 0.9971262 (widened) at every node.
void SEDINIT();

}  // namespace model
