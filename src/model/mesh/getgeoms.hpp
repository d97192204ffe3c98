#pragma once
// Binary geometry file reader.

#include <cstdint>

namespace model {

/// Reads the binary geometry file on channel IGEO (framed records or a raw stream) into CORD
/// (x, y), ALFA, AO, NOP(1..8), IMAT, TH, ELORD, WIDTH, SS1, SS2, WIDS, and the optional
/// P2A/P2B and continuity-line (LINE, LMT) sections; closes the file. Sets MAXP and MAXE.
/// [out] NPF, NEF: the node and element counts of the file; [out] NCLF: continuity lines of
/// its part-3 section (0 when none, or when IGEO is 0 and nothing is read).
void GETGEOMS(int32_t& NPF, int32_t& NEF, int32_t& NCLF);

}  // namespace model
