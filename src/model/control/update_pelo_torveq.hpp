#pragma once
// Element inflows of the PELO data set, added to every step's element inflows and loads.

namespace model {

/// Adds the inflows of the PELO data set (channel IPELO) to EINFL and ELLOAD, reading the data
/// set at the first call. The data set's reader is not built yet: this adds nothing, which is
/// what every run that names no "INPELO" file needs (INPUTD calls it only when IPELO > 0).
void UPDATE_PELO_TORVEQ();

}  // namespace model
