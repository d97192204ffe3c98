#pragma once
// Hydrodynamic velocities and depths of every node: "IV" cards of the control file or the
// records of the hydrodynamic model's velocity file, then the processing every step shares
// (flow direction, temperature and salinity taken from the hydrodynamic data).

#include "model/control/velfile.hpp"

namespace model {

/// Fills VEL(1..6, n), DEP, DEPFAC, DEPFC2 and X3 [out] per node, by the mode of MBAND:
/// - negative: the "IV" cards (starting from the card in BLKCHR), read in the call before the
///   first step (ICYC = 0);
/// - 0: the records of the velocity file on IVEL that enclose the model time, interpolated
///   linearly; the file is read again from its start, with its times moved on by one cycle,
///   when it ends or reaches END TIME ON FILE; a step that re-uses a saved factorisation
///   takes the hydrodynamics saved with it (snapshot channel 88);
/// - 1: the file's first record, read at the first step and kept;
/// - 2 and above: nothing.
/// MBAND >= 100 selects the short record layout. Every call then sets ALFA [out] and, when the
/// hydrodynamic data carry them, appends a temperature or salinity constituent (NQAL, ITEMP,
/// ISALIN, CNAME, CUNIT, IPASSK) and copies its values into CONC.
void GETVEL();

/// Whether the velocity input reads the velocity file itself (modes 0 and 1 of MBAND).
bool velocity_input_reads_file();

/// How the velocity input reads the records of its file now: the layout of MBAND, with or
/// without the year as the run's first record showed.
velfile::Request velocity_file_request();

}  // namespace model
