#pragma once
// Meteorological data of the heat budget: the met file (blocks of element types with their
// time series) or the time series that follows the element section of the constituent file.

#include <cstdint>

namespace model {

/// Sets the met values of every element type it serves (ABSORP, CLOUD, DRYBULB, WETBLB, ATMPR,
/// WIND, AE, BE, SOLARRAD, VAPRPRES) for the current time: year IYR, day DAYOFY, clock hour
/// HOUR. Reads its source forward until the latest record lies at or after that time and
/// interpolates linearly between that record and the one before it; before the first record
/// the first holds, after the last the last. Clears IHBPRT. The met file (METMODE 2) is read
/// whole at the first call of each model call; its stops: 7903 no ET line, 7901 no EV line,
/// 7902 a line that is not MET, TI or ENDDATA, 7900 more than 25 blocks, 900 an element type
/// in use without met values. The time series stops with 7905 on a missing or unreadable value
/// line.
void GETMET(float HOUR, int32_t IYR);

/// The element types that have met values and energies: 1..min(NMAT, 100). A material type
/// above 100 takes those of its type modulo 100.
int32_t met_types();

/// The interpolation fraction of the current time t (hours into the current year IYR) between
/// an earlier record at T_e and the latest at T_l of year `year_latest`; a latest record that
/// lies before the earlier one in hours lies in the next year. Kept within 0..1 (no
/// extrapolation); 1 when both records lie at the same time.
float met_fraction(int32_t IYR, float t, float te, float tl, int32_t year_latest);

/// Linear interpolation of a measured value that is -1 where it was not measured: a missing
/// value is never mixed with a measured one (the result is -1 unless f selects one record).
float interpolate_measured(float earlier, float latest, float f);

}  // namespace model
