#pragma once
// Time-step control cards: the DT card and the optional SV and RS cards of every step.

namespace model {

/// Reads the step's control cards from channel LIN (switching to the alternate card file IBC
/// at an "END" card): DELT [out] in seconds, and per pass 1..NPASS the switches ISAV, IRESL,
/// ISAVA and ISVCLR [out]. Leaves the first card of the step's boundary block in
/// BLKCHR.CARDID / CARDBUF.
void FILCON();

}  // namespace model
