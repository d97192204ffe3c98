#pragma once
// Equation numbering of one time step: used nodes, node ties, column profile factors,
// equation numbers in node order, and the last element of every equation.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// Place of each element in the processing order ELORD (element 1..MEL; 0 when not in it).
/// Taken at the first LOAD call of the process and rebuilt by the one-time reordering.
extern Array1<int32_t, MEL> ELPOS;

/// Numbers the step's equations from the held-node flags NFIX and the mesh.
/// [out] NBC(1..NP) (0 = no equation), NSZF, NFIX0, NDFLG, VDFAC(n, 1..NQAL), VWGT(1..NQAL, n),
/// LASTEL(1..NSZF), NPALL/NEALL and ELPOS (first call), ELORD (one-time reordering);
/// [in,out] CONC, VOLD, VDOT, VDOTO of tied junction nodes, column nodes and NFIX = 2 nodes.
/// Stops with 7990 (element type without diffusion), 7991 (column node below the bed),
/// 7992 (too many equations), and after a message when node ties form a cycle.
void LOAD();

}  // namespace model
