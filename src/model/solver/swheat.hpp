#pragma once
// Short-wave heating rate at a depth in the water.

#include <cstdint>

namespace model {

/// Rate of temperature rise from short-wave radiation at depth z (m) in element N: Q = 0.6
/// `SOLARQ`(m) exp(-`EXTSOL` z) with m = `IMAT`(N) mod 100 (less 90 when above 90), over the step
/// `DELT` (86400 s when 0): Q / (4178.127 dt) with metric met data (`METSW` not 0), else
/// Q / 3.2808 / 62.4 / dt / 1.8. Nothing in the model calls it; the vertical elements form the
/// same quantity themselves.
float SWHEAT(int32_t N, float z);

}  // namespace model
