#pragma once
// Element coefficients of the horizontal, depth-integrated two-dimensional elements (6-node
// triangles, 8-node quadrilaterals). Two bodies give the same bits: the reference, point by
// point (coef2.cpp), and the tuned one in vector lanes (coef2_lanes.cpp), which runs unless a
// tuned::Reference guard lives and which alone runs on the worker threads.

#include <cstdint>
#include <vector>

#include "model/common/param.hpp"
#include "model/solver/coefs.hpp"

namespace model {

/// Element matrix and right-hand sides of two-dimensional element N for the current pass.
/// MODE 0: geometry only (plan area into `AREA`(N), `AREA2`(N), `EVOL`(N, 0)); MODE 1 or 3:
/// matrix `ESTIFM`(1..NCN, 1..NCN), right-hand sides `F`(1..NCN, 1..NQG) added into `R1`, masses
/// added into `EMASS`(N, 1..NQAL); MODE 2: as 1 without the matrix (it stays zero).
/// Sets `NCN` (6 when `NOP`(N, 7) is 0, else 8). Stops with 7511 on a diffusion coefficient below
/// the element type's minimum in water deeper than 0.1.
void COEF2(int32_t& N, int32_t& MODE);

/// COEF2 with the right-hand sides added into `rhs` instead of `R1`.
void coef2_into(int32_t N, int32_t MODE, const RhsTarget& rhs);

/// What COEF2 of one element in a solution pass (MODE 1, 2 or 3) leaves, before it is stored.
struct Coef2Result {
    int32_t ncn = 0;        ///< NCN
    bool stops = false;     ///< the element stops the run (its own call gives the stop)
    float area = 0.0f;      ///< AREA(N), AREA2(N), EVOL(N, 0)
    float em[8][8] = {};    ///< em[j][i]: ESTIFM(i + 1, j + 1)
    float f[MQL][8] = {};   ///< f[K - 1][i]: F(i + 1, K)
    double mass[MQL] = {};  ///< EMASS(N, 1..NQAL)
};

/// The tuned element routine of a solution pass in two steps, for element routines run on
/// worker threads: coef2_compute(N, MODE, r, true) writes only r (and the point values of its thread),
/// every value of r that coef2_store reads (r need not be cleared before);
/// coef2_store(N, r, rhs), on the calling thread in element order, then leaves what
/// COEF2(N, MODE) leaves, bit for bit, with the right-hand sides added into `rhs`. When r.stops the caller calls COEF2 instead, which stops as it would.
/// coef2_prepare() takes the shape tables for the workers (on the calling thread, first).
void coef2_prepare();
void coef2_compute(int32_t N, int32_t MODE, Coef2Result& out, bool quiet);
void coef2_store(int32_t N, const Coef2Result& out, const RhsTarget& rhs);

/// COEF2 in geometry mode (MODE 0) for each element of `elements` in turn (each a COEF2 element,
/// each once), the areas computed on the worker threads: leaves what those calls leave.
void coef2_areas(const std::vector<int32_t>& elements);

}  // namespace model
