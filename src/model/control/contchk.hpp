#pragma once
// Continuity lines: completion of the lines with their mid-side nodes and the table of the
// flows across them.

namespace model {

/// Completes every continuity line L = 1..NCL: [in,out] LINE(L, 1..n) holds the n corner
/// nodes on entry and corner, mid-side, corner, ... (2n - 1 positions, LMT(L) = 2n - 1) on
/// return; each mid-side node is taken from the first active element (IMAT not 0) with a side
/// joining the two corners. A pair of corners that no element joins gets 0 in its mid-side
/// position, with a warning on the listing and the console. Then writes to the listing (LOUT)
/// the flow across every line (Simpson's rule over u h dy and v h dx along its sides, over the
/// layers of a layered side, or the section of a single node) and its percentage of line 1's.
/// Nothing happens when NCL is below 1. A line of more than 48 corners does not fit the
/// 96 positions once completed: the run stops with a message.
void CONTCHK();

}  // namespace model
