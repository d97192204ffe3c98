#pragma once
// Whether the boundary value of a node is imposed this step: always for a node given with a
// negative number and for the nodes of its column, otherwise only while the net flow through
// the node's boundary is inward.

#include <cstdint>

namespace model {

/// 1 when the boundary value at node n is to be imposed this step, else 0.
/// Reads IFIXBC, VEL (u, v), DEP, the surface mesh (NOP, NCORN2, NOPS, IMAT, CORD x and y,
/// WIDTH, SS1, SS2, NESURF) and the column data (NSURF, NBELOW, NDEP). Leaves the node count of
/// the last element examined in NCN (its work word); changes nothing else.
int32_t BNDINFL(int32_t n);

}  // namespace model
