#pragma once
// Tidally averaged velocities for the density-gradient dispersion.

namespace model {

/// Tidal averaging at model time T (hours from the start of the year), called every step
/// while `LDGRAV` is set. Reads the raw velocity file (`VELFNM`) a second time on channel 123,
/// in windows of records that cover 24.75 hours: at the first call whose T passes the end of
/// the last window, the next window's mean current speed goes to `UAVG` [out] (`VAVG` [out]
/// 0) for the nodes of the file, and one record of the means is appended to "avg.vrs"
/// (channel 125); progress lines go to channel 124. The windows, the file positions and the
/// sums last for the whole process, so a later model call carries on with the next window.
/// A window of one record, or one cut short by the end of the file, changes nothing.
void AVGVEL(float& T);

}  // namespace model
