#pragma once
// Sand transport capacity at every wet node.

namespace model {

/// Sand transport capacity and shear velocity at the bottom node b of every wet vertical line
/// (DEP(b) > DSET), from the speed at b, the depth and viscosity VISCN of the surface node, by
/// the formula SMODE (1 Ackers-White, 2 van Rijn, 3 Brownlie). Writes SCAPMX, SANDCAP(1..5),
/// SNDREL(b) [out] (the pass-1 total in ppm) and USTAR(b) [out]; dry lines keep theirs. Any
/// other SMODE stops with 8100.
void SEDIMENT();

}  // namespace model
