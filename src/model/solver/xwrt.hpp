#pragma once
// Buffer blocks of the frontal solver on file. The factorisation always stays in memory:
// a block that would have to go to or come from a buffer file ends the run.

#include <cstdint>

namespace model {

/// Write of a full buffer block to the buffer file on IUNIT: never done; writes
/// "STOP in  XWRT - increase buffer size" to the console and stops with code 8140.
[[noreturn]] void XWRT(int32_t& IUNIT, int32_t& NBLK, int32_t& NPS);

/// Read of a buffer block back from the buffer file on IUNIT: never done; writes
/// "STOP in  XRED - increase buffer size" to the console and stops with code 8130.
[[noreturn]] void XRED(int32_t& IUNIT, int32_t& NBLK, int32_t& NPS);

}  // namespace model
