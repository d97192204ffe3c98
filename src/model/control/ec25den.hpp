#pragma once
// Salinity from electrical conductivity at 25 deg C, and the relative density it gives.

namespace model {

/// Relative density DENSR of nodes 1..NP from the salinity constituent (carried as
/// conductivity at 25 deg C); sets IDENSF = 1 even when no salinity constituent exists.
void EC25DEN();

/// Practical salinity S of conductivity E (at 25 deg C), by the polynomial of EC25DEN.
void EC25SAL(float E, float& S);

}  // namespace model
