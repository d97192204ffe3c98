#pragma once
// Heat-budget clock and radiation of a time step.

#include <cstdint>

namespace model {

/// Advances the heat-budget clock `HOUR`, `TET`, `DAYOFY`, `IYR` over the step (a steady step
/// is one whole day of 24 one-hour parts), cuts the step at every midnight it passes, has the
/// meteorological data of each part read (GETMET) and fills per element type 1..NMAT the
/// short-wave energy `SOLARQ` and the atmospheric long-wave energy `ATMLWQ` received during
/// the step, from the sun's geometry at the site, the atmosphere and the clouds. Sets DAYLEN.
void RADIAT();

/// Vapour pressure of the air over element type m from its wet and dry bulb temperatures and
/// the atmospheric pressure (mb in metric units, inches of mercury in English units).
float wet_bulb_vapour_pressure(int32_t m);

/// Sunset hour angle (radians) at latitude phi with declination decl: the day length is
/// 24 / pi times it; 0 in polar night, pi in polar day.
float sunset_hour_angle(float phi, float decl);

/// The integral over the clock hours tb..te, taken as hours ub..ue from solar noon, of the sine
/// of the sun's altitude at latitude phi with declination decl (hours): the extraterrestrial
/// short wave of that time is the solar constant over the distance factor times it.
float sine_altitude_hours(float phi, float decl, float ub, float ue);

}  // namespace model
