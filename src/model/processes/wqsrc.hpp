#pragma once
// Point source and sink terms of every constituent at one point of one element.

#include <cmath>
#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/param.hpp"

namespace model {

/// Point concentrations and settling velocities as the element routines hand them over
/// (constituent 1..20).
using PointValues = Array1<float, MQL>;

/// Sources, rates and settling velocities at one point of element N.
/// [in] C(1..NQAL): concentrations at the point; [in] CB(1..NQAL): bed concentrations at the
/// point; U, V velocity (m/s); H depth (m); [out] WS(1..NQAL): settling velocity (m/s).
/// Leaves per constituent `SRC`(k) (zero-order source) and `DKR`(k) (first-order rate, 1/s,
/// negative for a loss). MODE 1: bed mode of the bed update; any other value takes the element's
/// place in the water column from `NETYP`(N).
void WQSRC(const PointValues& C, const PointValues& CB, float U, float V, float H, int32_t N,
           PointValues& WS, int32_t MODE);

/// Routine with an empty body; nothing calls it.
void NULSRC();

/// Position code of an element type `NETYP` in the water column: 1 surface face, 2 bed face,
/// 3 the whole column (depth- or section-averaged), 4 inside the column, 0 no terms.
int32_t position_code(int32_t netyp);

/// What a kinetics branch needs of the point: the arguments of WQSRC, the material number m
/// (`IMAT`(N) mod 100) and the position code b (5 in bed mode).
struct SrcPoint {
    const PointValues& C;
    const PointValues& CB;
    float U;
    float V;
    float H;
    int32_t N;
    int32_t m;
    int32_t b;
    PointValues& WS;
};

/// Temperature factor theta^(T - 20) with T = C(`ITEMP`) when a temperature constituent exists,
/// else 1. Inline: the kinetics call it for every rate at every point.
inline float temperature_factor(float theta, const PointValues& C) {
    const int32_t it = BLKCON.ITEMP;
    if (it <= 0) return 1.0f;
    return std::pow(theta, C(it) - 20.0f);
}

}  // namespace model
