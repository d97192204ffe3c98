#pragma once
// Hydrodynamic velocities and depths of every node: "IV" cards of the control file, then the
// processing every step shares (flow direction, temperature and salinity taken from the
// hydrodynamic data).

namespace model {

/// Fills VEL(1..6, n), DEP, DEPFAC [out] per node. With MBAND < 0 the "IV" cards (starting
/// from the card in BLKCHR) are read in the call before the first step (ICYC = 0); every call
/// then sets ALFA [out] and, when the hydrodynamic data carry them, appends a temperature or
/// salinity constituent (NQAL, ITEMP, ISALIN, CNAME, CUNIT, IPASSK) and copies its values into
/// CONC. Velocity files (modes 0 and 1 with a file named) are not read yet: the run stops.
void GETVEL();

}  // namespace model
