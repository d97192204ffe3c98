#pragma once
// File management at the start of a model call: the file-control block at the head of the
// control file "w0.txt", the files it names on their channels, the summary of file names in
// the listing, the echo file, and the reset of channels and node and element arrays.

#include <cstdint>
#include <string>

namespace model {

/// Mode 1: resets the channel variables, opens the control file on ICTL, reads the
/// file-control block up to "ENDFIL" (keyword A8, name A64), checks and opens each named
/// file on its keyword's channel, requires an "OUTFIL" line (stop 7003), writes the summary
/// of file names to the listing, opens the echo file, then resets the node and element arrays.
/// Checked input files that are missing stop with 7001, those under 4 bytes with 7002.
/// Any other mode: resets the channel variables and the arrays only.
void FILE(int32_t mode);

/// Blanks the first L characters of S from the first "/*" up to the last non-blank character.
void STRIPCMT(std::string& S, int32_t L);

}  // namespace model
