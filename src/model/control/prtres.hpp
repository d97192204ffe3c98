#pragma once
// Printed listing of a time step's results.

namespace model {

/// Writes the listing of the results at model clock T (hours of the day) to `LOUT`.
void PRTRES(float& T);

}  // namespace model
