#pragma once
// Temperature branch of the point-source routine.

#include <cstdint>

#include "model/processes/wqsrc.hpp"

namespace model {

/// Temperature constituent k with the point values of WQSRC, material number m and position
/// code b: surface heat exchange, short-wave penetration and bed exchange.
/// Not available in this build: stops the run.
void TEMPSRC(int32_t k, const PointValues& C, const PointValues& CB, float H, int32_t m, int32_t b);

}  // namespace model
