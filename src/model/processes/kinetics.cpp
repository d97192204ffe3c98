#include "model/processes/kinetics.hpp"

#include <string>
#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/input_stop.hpp"

namespace model {

void arb_terms(int32_t k, int32_t n, const SrcPoint& p) {
    // Only six arbitrary constituents carry couplings and factors; a seventh has no terms.
    if (n < 1 || n > int32_t(MARBQ)) return;
    Blkcon& con = BLKCON;
    const Blk1& b1 = BLK1;
    const int32_t m = p.m;
    const int32_t b = p.b;
    const int32_t nqal = b1.NQAL;
    int32_t nc = con.ICOUPL(n, 1);
    if (nc > 6) nc = 6;
    const float bedthk = BLKBED.BEDTHK(m);
    const float beddif = BLKBED.BEDDIF(m);

    if (b != 5) {
        float G = 0.0f;
        float A = 0.0f;
        if (b == 3 || b == 4) {
            // Growth on each coupled constituent; a coupling to itself is a first-order rate.
            for (int32_t i = 1; i <= nc; ++i) {
                const int32_t j = con.ICOUPL(n, 1 + i);
                if (j < 1 || j > nqal) continue;
                const float rate = b1.RATEQ(k, 2 + i, m) * temperature_factor(con.THARBC(n, i), p.C);
                if (j == k)
                    G = rate;
                else
                    A += p.C(j) * rate;
            }
        }
        float s = 0.0f;
        if (b == 2 || b == 4) {
            p.WS(k) = b1.RATEQ(k, 1, m) * temperature_factor(con.THARBS(n), p.C);
        } else if (b == 3) {
            s = b1.RATEQ(k, 1, m) / p.H * temperature_factor(con.THARBS(n), p.C);
        }
        float o = 0.0f;
        if (b == 3) {
            A += b1.RATEQ(k, 2, m) * temperature_factor(con.THARBB(n), p.C) / p.H;
            if (bedthk > 0.0f) {
                o = beddif / p.H;
                A += p.CB(k) * o;
            }
        }
        con.DKR(k) = G - s - o;
        con.SRC(k) += A;
        return;
    }

    // Bed mode: exchange with the water above and growth on the coupled bed constituents.
    if (con.IBEDQ(k) == 0 || !(bedthk > 0.0f)) return;
    const float X = beddif / bedthk;
    float G = 0.0f;
    float D = 0.0f;
    for (int32_t i = 1; i <= nc; ++i) {
        const int32_t j = con.ICOUPL(n, 1 + i);
        if (j < 1 || j > nqal) continue;
        const float rate = b1.RATEB(k, 2 + i, m) / 86400.0f;
        if (j == k)
            G = rate;
        else
            D += p.CB(j) * rate;
    }
    con.SRC(k) += p.C(k) * X + D;
    con.DKR(k) = G - X;
}

void arb_rates(int32_t k, int32_t n, int32_t m, int32_t b, ArbRates& r) {
    const Blkcon& con = BLKCON;
    const Blk1& b1 = BLK1;
    const int32_t nqal = b1.NQAL;
    int32_t nc = con.ICOUPL(n, 1);
    if (nc > 6) nc = 6;
    r.ncpl = 0;
    r.G = 0.0f;
    if (b == 3 || b == 4) {
        for (int32_t i = 1; i <= nc; ++i) {
            const int32_t j = con.ICOUPL(n, 1 + i);
            if (j < 1 || j > nqal) continue;
            const float rate = b1.RATEQ(k, 2 + i, m) * 1.0f;
            if (j == k) {
                r.G = rate;
            } else {
                r.j[r.ncpl] = j;
                r.rate[r.ncpl] = rate;
                ++r.ncpl;
            }
        }
    }
    r.r1 = b1.RATEQ(k, 1, m);
    r.r2 = b1.RATEQ(k, 2, m) * 1.0f;
    r.bed = BLKBED.BEDTHK(m) > 0.0f;
    r.beddif = BLKBED.BEDDIF(m);
}

void kinetics_unavailable(int32_t type) {
    // Algae and coliforms have their own routine, temperature the heat budget's.
    const std::string_view routine = type == 10 || type == 15 ? "ALGSRC" : type == 11 ? "TEMPSRC" : "WQSRC";
    not_built(routine, "constituent type " + std::to_string(type));
}

// Branches of later work: a run that carries these types stops instead of treating them as
// conservative.
void bod_terms(int32_t, const SrcPoint&) { kinetics_unavailable(2); }
void do_terms(int32_t, const SrcPoint&) { kinetics_unavailable(3); }
void orgn_terms(int32_t, const SrcPoint&) { kinetics_unavailable(4); }
void nh3_terms(int32_t, const SrcPoint&) { kinetics_unavailable(5); }
void no2_terms(int32_t, const SrcPoint&) { kinetics_unavailable(6); }
void orgp_terms(int32_t, const SrcPoint&) { kinetics_unavailable(8); }
void po4_terms(int32_t, const SrcPoint&) { kinetics_unavailable(9); }

}  // namespace model
