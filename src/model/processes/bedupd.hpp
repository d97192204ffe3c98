#pragma once
// Bed-constituent update at the end of a time step.

namespace model {

/// Moves the bed concentrations `CONB` of the bed-coupled constituents over the step; in a
/// steady step they take the water-column values `CONC`. Leaves `NPS` at the bed-group count + 1.
void BEDUPD();

}  // namespace model
