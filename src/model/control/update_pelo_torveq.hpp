#pragma once
// Element inflows of the PELO data set, added to every step's element inflows and loads.

namespace model {

/// Adds the inflows of the PELO data set (channel IPELO) to EINFL and ELLOAD, reading the data
/// set at the first call. Not built yet: the run stops with a message (INPUTD calls it only
/// when an "INPELO" file is open, IPELO > 0).
void UPDATE_PELO_TORVEQ();

}  // namespace model
