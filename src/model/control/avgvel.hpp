#pragma once
// Tidally averaged velocities.

namespace model {

/// Tidal averaging of the current speed at model time T (hours from the start of the year)
/// into `UAVG`, `VAVG`; called every step while `LDGRAV` is set. Not built yet: the run
/// stops with a message.
void AVGVEL(float& T);

}  // namespace model
