#pragma once
// Settling velocity of cohesive sediment; the bottom node of a vertical line.

#include <cstdint>

namespace model {

/// Settling velocity WSNOD(1..NP) [out] of the cohesive sediment: WSCON under law 1; under law 2
/// from the start-of-step concentration VOLD(ISSED, n): WSW1 below WSC1, WSW2 above WSC2,
/// WSK * C^WSEXP between.
void SETVEL();

/// The bottom node of the vertical line of surface node n: n itself without nodes below.
int32_t bottom_node(int32_t n);

}  // namespace model
