#pragma once
// Temperature branch of the point-source routine.

#include <cstdint>

#include "model/processes/wqsrc.hpp"

namespace model {

/// Temperature constituent k with the point values of WQSRC, material number m and position
/// code b: at the surface face (1) and over the whole column (3) the surface heat exchange
/// (back radiation, evaporation, conduction) linearised around the point's temperature with
/// the step's short and long wave, inside the column (4) the short wave absorbed at the point's
/// depth `ZDEP`; the exchange with the bed temperature at the bed face (2), over the column (3)
/// and in bed mode (5, bed-coupled only); a material type 0 (a whole hundred), which has no met
/// data, has only the bed exchange. A steady step has no temperature terms. Writes the
/// diagnostic line of the element type to channel `LHEAT` once per step.
void TEMPSRC(int32_t k, const PointValues& C, const PointValues& CB, float H, int32_t m, int32_t b);

}  // namespace model
