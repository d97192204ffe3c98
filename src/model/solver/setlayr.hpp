#pragma once
// Vertical column groups of the three-dimensional network.

namespace model {

/// Groups each surface element (number <= NESURF) with the volume elements and vertical
/// slices that follow it in ELORD: NLAYR(head) = members + 1, LAYREF(head) = first member - 1,
/// LAYREF(member) = -head; NLAYR of every other element 0.
void SETLAYR();

}  // namespace model
