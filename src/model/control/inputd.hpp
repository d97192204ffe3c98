#pragma once
// The time-step data block: node and line boundary values, column boundary values, the
// step's equation numbering and the step's loads, up to "ENDSTEP".

namespace model {

/// Reads the step's block from channel LIN, starting with the card in the look-ahead buffer
/// and returning with "ENDSTEP" in it. Applies the boundary cards ("BN", "BNQ", "BC", "BCQ")
/// through SETBCN, the column cards through BCS, renumbers the equations (LOAD), clears and
/// fills the step's loads ("NL", "NLQ", "DL", "DLQ", "AL", "ALQ", "VL", "VLQ", "EVAP") and
/// adds the PELO inflows when that data set is open. Writes the listing (LOUT).
/// [out] BCV, BCFLAG, IFIXBC, NFIX, CONC, VOLD, VDOT; R1(1..NP, 1..NQAL), ELLOAD, EVOL(e, k >= 1),
/// EINFL, EVAPR. Every input error ends the run.
void INPUTD();

}  // namespace model
