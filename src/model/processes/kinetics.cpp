#include "model/processes/kinetics.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blktim.hpp"

namespace model {

namespace {

constexpr float SECONDS_PER_DAY = 86400.0f;

bool in_volume(int32_t b) { return b == 3 || b == 4; }

float rate(int32_t k, int32_t s, const SrcPoint& p) { return BLK1.RATEQ(k, s, p.m); }

// Settling velocity ws of constituent k: WS(k) at positions 2 and 4; returns the loss rate
// ws / H at position 3 (with the factor f applied after the division), else 0.
float settling_loss(int32_t k, float ws, float f, const SrcPoint& p) {
    if (p.b == 2 || p.b == 4) {
        p.WS(k) = ws * f;
        return 0.0f;
    }
    return p.b == 3 ? ws / p.H * f : 0.0f;
}

// A flux through the bed: itself at position 2, divided by the depth at position 3, else 0.
float bed_flux(float flux, const SrcPoint& p) {
    if (p.b == 2) return flux;
    return p.b == 3 ? flux / p.H : 0.0f;
}

// Oxygen limit of nitrification: 1 - exp(-XKNIT DO) for DO > 0, none at DO <= 0, no limit
// without a DO constituent.
float nitrification_limit(const SrcPoint& p) {
    const Blkcon& con = BLKCON;
    if (con.IDO <= 0) return 1.0f;
    const float DO = p.C(con.IDO);
    if (!(DO > 0.0f)) return 0.0f;
    return std::max(0.0f, 1.0f - std::exp(-con.XKNIT * DO));
}

// Meteorological value of material type m; a type outside the met tables (m = 0) has none.
float met_value(const Array1<float, MMAT>& table, int32_t m) { return m >= 1 && m <= int32_t(MMAT) ? table(m) : 0.0f; }

// Surface transfer rate K2 (1/s) of reaeration option IREAER at depth H.
float transfer_rate(const SrcPoint& p) {
    const Blkcon& con = BLKCON;
    const float H = p.H;
    switch (con.IREAER) {
        case 0: {
            const float speed = std::max(0.5f, std::sqrt(p.U * p.U + p.V * p.V));
            return 5.026f * std::pow(speed, 0.969f) / std::pow(H, 1.673f) / SECONDS_PER_DAY;
        }
        case 1: {
            const float W = met_value(BLKTIM.WIND, p.m);
            float KL;
            if (W < 3.6f) KL = 0.048f * W;
            else if (W < 13.0f) KL = 0.773f * W - 2.61f;
            else KL = 1.6f * W - 13.38f;
            return std::max(KL, con.XKLMIN) / H / SECONDS_PER_DAY;
        }
        case 2: return con.XKLMIN / H / SECONDS_PER_DAY;
        case 3: {
            const float W = met_value(BLKTIM.WIND, p.m);
            const float KL = 0.728f * std::sqrt(W) - 0.317f * W + 0.0372f * W * W;
            return std::max(KL, con.XKLMIN) / H / SECONDS_PER_DAY;
        }
        default: io::stop_text_error(" ireaer does not fit available options ");
    }
}

// Saturation at the point: its temperature and the pressure of its type's met data with a
// temperature constituent, else 20 degrees and 1 atmosphere; its salinity when one is carried.
float point_saturation(const SrcPoint& p) {
    const Blkcon& con = BLKCON;
    float T = 20.0f;
    float P = 1.0f;
    if (con.ITEMP > 0) {
        T = p.C(con.ITEMP);
        const float atm = met_value(BLKTIM.ATMPR, p.m);
        P = BLKTIM.METSW == 1 ? atm / 1013.25f : atm / 29.53f;
    }
    if (P < 0.3f) P = 1.0f;
    const float S = con.ISALIN > 0 ? p.C(con.ISALIN) : 0.0f;
    return oxygen_saturation(T, S, P);
}

// An organic form k: decay R(1) f(theta_decay) into the inorganic form at slot `product` (none
// when 0) in the volume, settling R(2) f(theta_settling).
void organic_terms(int32_t k, const SrcPoint& p, float theta_decay, float theta_settling, int32_t product) {
    Blkcon& con = BLKCON;
    const float c = in_volume(p.b) ? rate(k, 1, p) * p.f(theta_decay) : 0.0f;
    const float d = settling_loss(k, rate(k, 2, p), p.f(theta_settling), p);
    con.DKR(k) = con.DKR(k) - c - d;
    if (in_volume(p.b) && product > 0) con.SRC(product) = con.SRC(product) + c * p.C(k);
}

// The bed terms of a bed-coupled arbitrary constituent: exchange X (C - CB) with the water
// above and growth on the coupled bed constituents.
void arb_bed_terms(int32_t k, int32_t n, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    const float bedthk = BLKBED.BEDTHK(p.m);
    if (con.IBEDQ(k) == 0 || !(bedthk > 0.0f)) return;
    const float X = BLKBED.BEDDIF(p.m) / bedthk;
    const int32_t nc = std::min<int32_t>(con.ICOUPL(n, 1), int32_t(MARBQ));
    float G = 0.0f;
    float D = 0.0f;
    for (int32_t i = 1; i <= nc; ++i) {
        const int32_t j = con.ICOUPL(n, 1 + i);
        if (j < 1 || j > BLK1.NQAL) continue;
        const float rho = BLK1.RATEB(k, 2 + i, p.m) / SECONDS_PER_DAY;
        if (j == k) G = rho;
        else D += p.CB(j) * rho;
    }
    con.SRC(k) += p.C(k) * X + D;
    con.DKR(k) = G - X;
}

}  // namespace

float oxygen_saturation(float T, float S, float P) {
    const float Tk = 273.0f + T;
    const float T2 = Tk * Tk;
    const float T3 = T2 * Tk;
    const float T4 = T3 * Tk;
    float lncs = -139.3441f + 157570.1f / Tk - 66423080.0f / T2 + 1.2438e10f / T3 - 8.621949e11f / T4;
    if (S > 0.01f) lncs = lncs - S * 0.55354124f * (0.031929f - 19.428f / Tk + 3867.3f / T2);
    const float Pwv = std::exp(11.8571f - 3840.7f / Tk - 216961.0f / T2);
    const float thw = 0.000975f - 1.426e-5f * T + 6.436e-8f * T * T;
    return std::exp(lncs) * P * (1.0f - Pwv / P) * (1.0f - thw * P) / ((1.0f - Pwv) * (1.0f - thw));
}

void bod_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    float c = in_volume(p.b) ? rate(k, 1, p) : 0.0f;
    // A negative oxygen value (an interpolation undershoot) stops the decay rather than
    // turning it into growth.
    if (con.IDO > 0 && p.C(con.IDO) < 2.0f) c = c * 0.5f * std::max(0.0f, p.C(con.IDO));
    const float d = settling_loss(k, rate(k, 2, p), p.f(con.THDOB(2)), p);
    c = c * p.f(con.THDOB(1));
    con.DKR(k) = con.DKR(k) - c - d;
    if (con.IDO > 0 && in_volume(p.b)) con.SRC(con.IDO) = con.SRC(con.IDO) - c * p.C(k);
}

void do_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    float K2 = 0.0f;
    float Cs = 0.0f;
    if (p.b == 1 || p.b == 3) {
        Cs = point_saturation(p);
        K2 = transfer_rate(p);
        // A surface face integrates the transfer over its area: a velocity, not a rate.
        if (p.b == 1) K2 = K2 * p.H;
        K2 = K2 * p.f(con.THDOB(4));
    }
    const float e = bed_flux(rate(k, 1, p), p) * p.f(con.THDOB(3));
    con.DKR(k) = -K2;
    con.SRC(k) = con.SRC(k) + K2 * Cs - e;
}

void orgn_terms(int32_t k, const SrcPoint& p) { organic_terms(k, p, BLKCON.THNIT(1), BLKCON.THNIT(2), BLKCON.INH3); }

void nh3_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    float c = in_volume(p.b) ? rate(k, 1, p) : 0.0f;
    c = c * nitrification_limit(p);
    c = c * p.f(con.THNIT(3));
    const float d = bed_flux(rate(k, 2, p), p) * p.f(con.THNIT(4));
    con.SRC(k) = con.SRC(k) + d;
    con.DKR(k) = con.DKR(k) - c;
    if (!in_volume(p.b)) return;
    if (con.INO2 > 0) con.SRC(con.INO2) = con.SRC(con.INO2) + c * p.C(k);
    if (con.IDO > 0) con.SRC(con.IDO) = con.SRC(con.IDO) - c * con.ALPH5 * p.C(k);
}

void no2_terms(int32_t k, const SrcPoint& p) {
    if (!in_volume(p.b)) return;
    Blkcon& con = BLKCON;
    const float c = rate(k, 1, p) * p.f(con.THNIT(5)) * nitrification_limit(p);
    con.DKR(k) = con.DKR(k) - c;
    if (con.INO3 > 0) con.SRC(con.INO3) = con.SRC(con.INO3) + c * p.C(k);
    if (con.IDO > 0) con.SRC(con.IDO) = con.SRC(con.IDO) - c * con.ALPH6 * p.C(k);
}

void orgp_terms(int32_t k, const SrcPoint& p) { organic_terms(k, p, BLKCON.THPHO(1), BLKCON.THPHO(2), BLKCON.IPO4); }

void po4_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    con.SRC(k) = con.SRC(k) + bed_flux(rate(k, 1, p), p) * p.f(con.THPHO(3));
    if (in_volume(p.b)) con.DKR(k) = con.DKR(k) - rate(k, 2, p);
}

void arb_rates(int32_t k, int32_t n, int32_t m, int32_t b, const TemperatureFactor& f, ArbRates& r) {
    const Blkcon& con = BLKCON;
    const Blk1& b1 = BLK1;
    const int32_t nc = std::min<int32_t>(con.ICOUPL(n, 1), int32_t(MARBQ));
    r.ncpl = 0;
    r.G = 0.0f;
    if (b == 3 || b == 4) {
        // Growth on each coupled constituent; a coupling to itself is a first-order rate.
        for (int32_t i = 1; i <= nc; ++i) {
            const int32_t j = con.ICOUPL(n, 1 + i);
            if (j < 1 || j > b1.NQAL) continue;
            const float rho = b1.RATEQ(k, 2 + i, m) * f(con.THARBC(n, i));
            if (j == k) {
                r.G = rho;
            } else {
                r.j[r.ncpl] = j;
                r.rate[r.ncpl] = rho;
                ++r.ncpl;
            }
        }
    }
    r.r1 = b1.RATEQ(k, 1, m);
    r.ts = f(con.THARBS(n));
    r.r2 = b1.RATEQ(k, 2, m) * f(con.THARBB(n));
    r.bed = BLKBED.BEDTHK(m) > 0.0f;
    r.beddif = BLKBED.BEDDIF(m);
}

void arb_terms(int32_t k, int32_t n, const SrcPoint& p) {
    // Only six arbitrary constituents carry couplings and factors; a seventh has no terms.
    if (n < 1 || n > int32_t(MARBQ)) return;
    if (p.b == 5) {
        arb_bed_terms(k, n, p);
        return;
    }
    ArbRates r;
    arb_rates(k, n, p.m, p.b, p.f, r);
    arb_point(k, r, p);
}

}  // namespace model
