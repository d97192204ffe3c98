#pragma once
// Equation numbering of one time step: used nodes, node ties, column profile factors,
// equation numbers in node order, and the last element of every equation.

namespace model {

/// Numbers the step's equations from the held-node flags NFIX and the mesh.
/// [out] NBC(1..NP) (0 = no equation), NSZF, NFIX0, NDFLG, VDFAC(n, 1..NQAL), VWGT(1..NQAL, n),
/// LASTEL(1..NSZF), NPALL/NEALL and ELPOS (first step of a run), ELORD (one-time reordering);
/// [in,out] CONC, VOLD, VDOT, VDOTO of tied junction nodes, column nodes and NFIX = 2 nodes.
/// Stops with 7990 (element type without diffusion), 7991 (column node below the bed),
/// 7992 (too many equations), and after a message when node ties form a cycle.
void LOAD();

}  // namespace model
