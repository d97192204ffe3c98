#pragma once
// Application of the boundary values of one surface node and of its vertical column.

#include <cstdint>

namespace model {

/// Holds surface node n at its boundary values BCV(n, 1..NC) when BNDINFL says so (NFIX(n) = 1,
/// CONC = BCV, VDOT = 0, and on the first step of a run without initial conditions VOLD = BCV),
/// else frees it (NFIX(n) = 0). Then each node of its column is held or freed likewise, with
/// the surface value distributed over the depth by the CMIN/CPOWER power law into BCV of the
/// column node. NC is NQAL less the temperature and salinity added by the velocity input.
/// [out] NFIX, CONC, VOLD, VDOT of n and its column; BCV of the column nodes.
void SETBCN(int32_t n);

}  // namespace model
