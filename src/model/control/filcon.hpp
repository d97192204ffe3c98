#pragma once
// Time-step control cards: the DT card and the optional SV and RS cards of every step.

#include <cstdint>

namespace model {

/// Reads the step's control cards from channel LIN (switching to the alternate card file IBC
/// at an "END" card): DELT [out] in seconds, and per pass 1..NPASS the switches ISAV, IRESL,
/// ISAVA and ISVCLR [out]. Leaves the first card of the step's boundary block in
/// BLKCHR.CARDID / CARDBUF.
void FILCON();

/// Before pass `nps` re-uses (ISAV 0) the factorisation of step IRESL(nps): when no pass saved
/// a solution at that step and the solver holds none for it, the run stops as FILCON does for
/// a re-use without a step (the four error lines on the listing, the buffer files deleted,
/// "STOP in FILCON - IRESL not defined", code 7604).
void check_reuse(int32_t nps);

}  // namespace model
