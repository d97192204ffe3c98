#pragma once
// Settling velocity, bed shear and wave shear of cohesive sediment and sand.

#include <cstdint>

namespace model {

/// Settling velocity WSNOD(1..NP) [out] of the cohesive sediment: WSCON under law 1; under law 2
/// from the start-of-step concentration VOLD(ISSED, n): WSW1 below WSC1, WSW2 above WSC2,
/// WSK * C^WSEXP between.
void SETVEL();

/// Shear velocity USTAR and bed shear stress TAUB [out] at every surface node and the bottom node
/// of its vertical line, from the current there by the rough-bed log law (ZROUGH > 1e-4) or the
/// smooth-bed law solved by iteration (a listing line when it does not converge); TAUBI as well
/// in the first step. A line with nodes below takes its depth-mean current under the rough law.
void BEDSHR();

/// Adds the bed shear of wind waves to TAUB [in, out] at every node of an element whose material
/// type has wind (WINDM > 0.01): the largest orbital velocity over the node's elements and its
/// friction factor, capped at 0.6 N/m2 in water of 2 m or less.
void WAVESHR();

/// The bottom node of the vertical line of surface node n: n itself without nodes below.
int32_t bottom_node(int32_t n);

}  // namespace model
