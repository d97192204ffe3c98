#pragma once
// Kinetics of the oxygen balance, the nitrogen and phosphorus chains and the arbitrary
// constituents: the terms that WQSRC adds for one constituent at one point.
//
// Each branch adds to `SRC` and `DKR` of the point (SrcPoint) and sets `WS` where its type
// settles. Unless a branch says otherwise: volume terms act at positions 3 and 4; a settling
// velocity goes to WS(k) at positions 2 and 4 and becomes the loss rate R/H at position 3; a
// bed flux acts at position 2 and, divided by the depth H, at position 3; nothing acts in bed
// mode (5). R(s) is `RATEQ`(k, s, m), per second; f(theta) the point's temperature factor.

#include <cstdint>

#include "model/common/blkcon.hpp"
#include "model/processes/wqsrc.hpp"

namespace model {

/// BOD (type 2): first-order decay R(1) x f(`THDOB`(1)) at positions 3 and 4, slowed to
/// 0.5 x DO of itself where the dissolved oxygen is below 2 (and stopped where it is 0 or
/// less), and settling R(2) x f(`THDOB`(2)). The decay uses up as much oxygen.
void bod_terms(int32_t k, const SrcPoint& p);

/// Dissolved oxygen (type 3): reaeration towards saturation at positions 1 (a transfer
/// velocity) and 3 (a rate, divided by H), by option `IREAER` 0..3, times f(`THDOB`(4)), and
/// the sediment oxygen demand R(1) x f(`THDOB`(3)) as a bed flux. DKR(k) is assigned: minus
/// the transfer rate (0 at positions 2 and 4). Another `IREAER` stops the run with the text
/// " ireaer does not fit available options " (exit status 1).
void do_terms(int32_t k, const SrcPoint& p);

/// Organic nitrogen (type 4): hydrolysis R(1) x f(`THNIT`(1)) into NH3 and settling
/// R(2) x f(`THNIT`(2)).
void orgn_terms(int32_t k, const SrcPoint& p);

/// Ammonia (type 5): nitrification R(1) x f(`THNIT`(3)) into NO2 (inhibited at low oxygen,
/// using `ALPH5` oxygen per unit) and the benthic source R(2) x f(`THNIT`(4)) as a bed flux.
void nh3_terms(int32_t k, const SrcPoint& p);

/// Nitrite (type 6): oxidation R(1) x f(`THNIT`(5)) into NO3 (inhibited at low oxygen, using
/// `ALPH6` oxygen per unit), positions 3 and 4 only.
void no2_terms(int32_t k, const SrcPoint& p);

/// Organic phosphorus (type 8): decay R(1) x f(`THPHO`(1)) into PO4 and settling
/// R(2) x f(`THPHO`(2)).
void orgp_terms(int32_t k, const SrcPoint& p);

/// Phosphate (type 9): the benthic source R(1) x f(`THPHO`(3)) as a bed flux and the decay
/// R(2), which carries no temperature factor.
void po4_terms(int32_t k, const SrcPoint& p);

/// Dissolved-oxygen saturation (mg/l) at temperature T (degrees C), salinity S and the
/// pressure factor P (atmospheres): the freshwater value of the absolute temperature 273 + T,
/// less the salinity term when S > 0.01, corrected for the vapour pressure at P.
float oxygen_saturation(float T, float S, float P);

/// Arbitrary constituent k, the n-th of its type (n = 1..6). Outside bed mode: coupled
/// first-order growth, settling, the benthic source and the exchange with the bed
/// concentration (from the rates of arb_rates, by arb_point); in bed mode (b = 5), for a
/// bed-coupled constituent over a bed (`BEDTHK` > 0), the exchange with the water above and
/// the coupled bed growth `RATEB`(k, 2 + i, m) per day. Adds to `SRC`(k), sets `DKR`(k) and,
/// at b = 2 and 4, `WS`(k).
void arb_terms(int32_t k, int32_t n, const SrcPoint& p);

/// Fills r with the rates of arbitrary constituent k (the n-th, n = 1..6) at the points of an
/// element of material m and position b (1..4) with the temperature factor f.
void arb_rates(int32_t k, int32_t n, int32_t m, int32_t b, const TemperatureFactor& f, ArbRates& r);

/// The water-column terms of an arbitrary constituent from its rates: growth on each coupled
/// constituent, settling (WS at b 2 and 4, a loss at b 3), the benthic source (a flux at b 2,
/// divided by H at b 3) and at b 3 over a bed the exchange BEDDIF / H with the bed value.
/// Inline: the source-term routine calls it for every constituent at every point.
inline void arb_point(int32_t k, const ArbRates& r, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    const int32_t b = p.b;
    float A = 0.0f;
    for (int32_t i = 0; i < r.ncpl; ++i) A += p.C(r.j[i]) * r.rate[i];
    float s = 0.0f;
    if (b == 2 || b == 4) {
        p.WS(k) = r.r1 * r.ts;
    } else if (b == 3) {
        s = r.r1 / p.H * r.ts;
    }
    if (b == 2) A += r.r2;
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

}  // namespace model
