#pragma once
// Wall-clock time of the process.

namespace model {

/// T receives the seconds since the first call of ELAPSED in the process (the first call
/// gives 0). The origin is never reset, so later model calls measure from the first call.
void ELAPSED(float& T);

}  // namespace model
