#pragma once
// The listing's banner and the solver's buffer-file scheme.

#include <cstdint>

namespace model {

/// Mode below 1: sets MBUF, writes the banner, the IOPTZD line and the buffer-file note to
/// the listing (LOUT) and sets the scheme IVRSID = 4. Mode 1 or more: deletes the numbered
/// buffer files 1..NBF not yet marked deleted in IBFDEL (nothing when NBF is 0 or the scheme
/// is neither 4 nor 6), writing each IBFDEL mark to the console.
void BUFFILES(int32_t mode);

}  // namespace model
