#pragma once
// Kinetics of the oxygen balance, nitrogen and phosphorus chains and arbitrary constituents: the
// terms that WQSRC adds for one constituent at one point.

#include <cstdint>

#include "model/common/blkcon.hpp"
#include "model/processes/wqsrc.hpp"

namespace model {

/// Arbitrary constituent k, the n-th of its type (n = 1..6): coupled first-order growth,
/// settling, benthic source and bed exchange in the water column; in bed mode (b = 5) the bed
/// exchange and coupled bed growth of a bed-coupled constituent. Adds to `SRC`(k), sets `DKR`(k)
/// and, at b = 2 and 4, `WS`(k).
void arb_terms(int32_t k, int32_t n, const SrcPoint& p);

/// Fills r for arb_terms(k, n, p) at the points of element material m, position b (1..4).
/// Requires ITEMP <= 0 and n within 1..6.
void arb_rates(int32_t k, int32_t n, int32_t m, int32_t b, ArbRates& r);
/// The terms of arb_terms(k, n, p) from the rates of arb_rates: the same values and operations.
/// Inline: the source-term routine calls it for every constituent at every point.
inline void arb_point(int32_t k, const ArbRates& r, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    const int32_t b = p.b;
    float A = 0.0f;
    for (int32_t i = 0; i < r.ncpl; ++i) A += p.C(r.j[i]) * r.rate[i];
    float s = 0.0f;
    if (b == 2 || b == 4) {
        p.WS(k) = r.r1 * 1.0f;
    } else if (b == 3) {
        s = r.r1 / p.H * 1.0f;
    }
    float o = 0.0f;
    if (b == 3) {
        A += r.r2 / p.H;
        if (r.bed) {
            o = r.beddif / p.H;
            A += p.CB(k) * o;
        }
    }
    con.DKR(k) = r.G - s - o;
    con.SRC(k) += A;
}

/// BOD decay and settling (type 2). Not available in this build: stops the run.
void bod_terms(int32_t k, const SrcPoint& p);
/// Dissolved oxygen: reaeration and sediment oxygen demand (type 3). Not available: stops.
void do_terms(int32_t k, const SrcPoint& p);
/// Organic nitrogen hydrolysis and settling (type 4). Not available: stops.
void orgn_terms(int32_t k, const SrcPoint& p);
/// Ammonia nitrification and benthic source (type 5). Not available: stops.
void nh3_terms(int32_t k, const SrcPoint& p);
/// Nitrite oxidation (type 6). Not available: stops.
void no2_terms(int32_t k, const SrcPoint& p);
/// Organic phosphorus decay and settling (type 8). Not available: stops.
void orgp_terms(int32_t k, const SrcPoint& p);
/// Phosphate benthic source and decay (type 9). Not available: stops.
void po4_terms(int32_t k, const SrcPoint& p);

/// Stops the run for a constituent type whose kinetics are not built yet, naming the routine
/// that will hold them (ALGSRC for algae and coliforms, TEMPSRC for temperature, else WQSRC).
[[noreturn]] void kinetics_unavailable(int32_t type);

}  // namespace model
