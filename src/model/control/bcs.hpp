#pragma once
// Column boundary values: "SN" and "SD" card groups of the time-step block.

namespace model {

/// Reads the "SN"/"SD" groups that start at the card in the look-ahead buffer (CARDID,
/// CARDBUF), straight from channel LIN (no echo, no comment skipping), and holds every given
/// node at its values for the step. Returns with the first card after the last group in the
/// buffer; does nothing when the buffer does not hold an "SN" card.
/// [out] BCV(n, 1..NQAL), NFIX(n) = 1, CONC and VDOT of every given node.
void BCS();

}  // namespace model
