#pragma once
// Printed listing of a time step's results: constituent masses, node tables and the series
// of the selected nodes.

#include "model/common/selected_series.hpp"

namespace model {

/// Sums the total mass EMTOT(k) of every constituent over the elements (8-byte sums), writes
/// the mass-file line (IMASS > 0), and, when ICYC is a multiple of NPRTF or T is 0, the mass
/// table and the node tables of the solved constituents (IPASSK not 0) to the listing LOUT:
/// the velocity, depth and concentration table when IPRT < 2, the compact table per
/// constituent otherwise. Keeps one time of the selected-node series (SP cards) in
/// SELECTED_SERIES when due and writes its summaries to ISPU (the listing unless "OUTSPL" named
/// a file) at the last step.
/// [in] T: the hour printed (0 marks the call after the initial conditions).
void PRTRES(float& T);

}  // namespace model
