#pragma once
// Element inflows of the PELO data set, added to every step's element inflows and loads.

namespace model {

/// At the first call of a model run (PELO_INPUT, reset by reset_pelo_input at the start of
/// every model call) reads the data set on channel IPELO (READ_PELO_TORVEQ);
/// at every call adds, for each element e with an inflow Q = QPELO(e, 0) above 1.0E-5, Q/V to
/// EINFL(e) and QPELO(e, k) Q/V to ELLOAD(e, k), k = 1..NQAL, with V = AREA2(e), the element's
/// volume, and lists the inflows on LOUT. An inflow into an element of volume 0.01 or less
/// stops the run with a text. INPUTD calls it at the end of each step's block when IPELO > 0.
void UPDATE_PELO_TORVEQ();

}  // namespace model
