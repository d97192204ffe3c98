#pragma once
// Run-control input: the run-control cards of the control file up to "ENDGEO", and the set-up
// of the mesh and initial state that the model solves from.

namespace model {

/// Reads the title, run parameters (C0 to C4), the optional SVWQONLY, SVWQBED, IOP, TIMEW,
/// IOV and SP cards, the BD and VD distributions, the DF/DGRAV diffusion data and the CC1/CC2
/// continuity lines from the control file (ICTL) through the card reader, writing each block
/// to the listing; then has the geometry (GETGEO) and the constituent file (INCON) read, runs
/// ELGEOM, CONTCHK, THREED (no three-dimensional geometry file read), SETLAYR, completes the
/// mid-side node data, writes the three-dimensional geometry file (O3DGEO), marks curved
/// elements (+100), runs every element routine in mode 0, reads the initial conditions
/// (GETINIT) and, with print option -1 or 2, writes the initial listing.
void INPUT();

}  // namespace model
