#include "model/processes/wqsrc.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/processes/algsrc.hpp"
#include "model/processes/kinetics.hpp"
#include "model/processes/tempsrc.hpp"

namespace model {

namespace {

// Position code by element type code 1..24.
constexpr int32_t IVKIN[24] = {1, 2, 0, 0, 0, 3, 3, 3, 0, 0, 1, 2, 0, 0, 4, 3, 0, 3, 0, 0, 4, 4, 4, 4};

// Cohesive suspended sediment: settling and exchange with the bed from SETV and SEDSRC.
void ssed_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    switch (p.b) {
        case 2:
            p.WS(k) = con.SETV;
            con.SRC(k) += con.SEDSRC;
            break;
        case 3:
            p.WS(k) = 0.0f;
            con.DKR(k) -= con.SETV / p.H;
            con.SRC(k) += con.SEDSRC / p.H;
            break;
        case 4: p.WS(k) = con.SETV; break;
        default: p.WS(k) = 0.0f; break;
    }
}

// Sand: exchange with the bed from SNDSET and SNDSRC as interpolated into SETV and SEDSRC.
void sand_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    switch (p.b) {
        case 2:
            if (p.C(k) * con.SETV + con.SEDSRC > 0.0f) {
                p.WS(k) = 0.0f;
                con.DKR(k) += con.SETV;
            } else {
                p.WS(k) = -con.SETV;
            }
            con.SRC(k) += con.SEDSRC;
            break;
        case 3:
            p.WS(k) = 0.0f;
            con.DKR(k) += con.SETV / p.H;
            con.SRC(k) += con.SEDSRC / p.H;
            break;
        case 4: p.WS(k) = -con.SETV; break;
        default: p.WS(k) = 0.0f; break;
    }
}

// Whether a branch reads the bed concentrations: an arbitrary constituent over a bed (or whose
// rates are taken point by point), temperature, and the types of later work; the oxygen,
// nitrogen and phosphorus branches never do.
bool reads_bed(const WqsrcElement::Term& t, const ArbRates& r) {
    switch (t.kind) {
        case WqsrcElement::ARB_RATES: return r.bed;
        case WqsrcElement::OTHER: return t.n >= 10;
        default: return true;
    }
}

// Whether a term leaves the same words at every point whose depth H is at least 0.001 and
// whose coupled values are finite (their constituents added to `finite`): the rates of an
// arbitrary constituent fixed for the element, each coupling to another constituent of rate
// +0 or -0 (its product is a zero, and a sum of zeros from +0 is +0); at position 3 a settling
// rate and a benthic source of 0 (0 / H is 0 of the rate's sign for every such H) and no bed
// (the exchange reads CB). The other positions read neither H nor CB.
bool same_terms(const WqsrcElement::Term& t, const ArbRates& r, int32_t b, uint32_t& finite) {
    if (t.kind != WqsrcElement::ARB_RATES) return false;
    for (int32_t i = 0; i < r.ncpl; ++i) {
        if (r.rate[i] != 0.0f) return false;
        finite |= uint32_t(1) << (r.j[i] - 1);
    }
    if (b == 3) return r.r1 == 0.0f && r.r2 == 0.0f && !r.bed;
    return true;
}

}  // namespace

int32_t position_code(int32_t netyp) {
    // Codes outside the table get no terms rather than a read past it.
    if (netyp < 1 || netyp > 24) return 0;
    return IVKIN[netyp - 1];
}

void wqsrc_element(int32_t N, int32_t MODE, WqsrcElement& e) {
    const Blkcon& con = BLKCON;
    const int32_t nqal = BLK1.NQAL;
    const int32_t b = MODE == 1 ? 5 : position_code(BLKNOD.NETYP(N));
    e.nqal = nqal;
    e.b = b;
    e.N = N;
    e.m = BLKNOD.IMAT(N) % 100;
    e.count = 0;
    e.uses_cb = false;
    e.same_at_points = true;
    e.finite_c = 0;
    if (b == 0) return;
    // Outside bed mode and without a temperature constituent an arbitrary constituent's rates
    // are the same at every point.
    const bool fixed_rates = b != 5 && con.ITEMP <= 0;
    int32_t narb = 0;
    for (int32_t k = 1; k <= nqal; ++k) {
        const int32_t type = con.ITYPQ(k);
        WqsrcElement::Term& t = e.term[e.count];
        t.k = k;
        if (type == 1) {
            // The n-th type-1 constituent in list order is arbitrary constituent n.
            ++narb;
            // Only six arbitrary constituents carry couplings and factors; a seventh has no terms.
            if (narb > int32_t(MARBQ)) continue;
            t.n = narb;
            if (fixed_rates) {
                t.kind = WqsrcElement::ARB_RATES;
                arb_rates(k, narb, e.m, b, TemperatureFactor{}, e.arb[e.count]);
            } else {
                t.kind = WqsrcElement::ARB;
            }
        } else if (type == 11) {
            t.kind = WqsrcElement::TEMP;
        } else {
            // In bed mode only arbitrary constituents and temperature have terms; NO3, salinity
            // and other codes have no terms of their own.
            if (b == 5) continue;
            switch (type) {
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                case 8:
                case 9:
                case 10:
                case 12:
                case 13:
                case 15: break;
                default: continue;
            }
            t.kind = WqsrcElement::OTHER;
            t.n = type;
        }
        if (reads_bed(t, e.arb[e.count])) e.uses_cb = true;
        if (!same_terms(t, e.arb[e.count], b, e.finite_c)) e.same_at_points = false;
        ++e.count;
    }
}

bool same_element_terms(const WqsrcElement& a, const WqsrcElement& b) {
    if (a.nqal != b.nqal || a.b != b.b || a.m != b.m || a.count != b.count || a.uses_cb != b.uses_cb ||
        a.same_at_points != b.same_at_points || a.finite_c != b.finite_c)
        return false;
    const auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    for (int32_t i = 0; i < a.count; ++i) {
        const WqsrcElement::Term &s = a.term[i], &t = b.term[i];
        if (s.k != t.k || s.kind != t.kind) return false;
        if (s.kind != WqsrcElement::TEMP && s.n != t.n) return false;
        if (s.kind != WqsrcElement::ARB_RATES) continue;
        const ArbRates &r = a.arb[i], &q = b.arb[i];
        if (r.ncpl != q.ncpl || !same(r.G, q.G) || !same(r.r1, q.r1) || !same(r.ts, q.ts) || !same(r.r2, q.r2) ||
            r.bed != q.bed || !same(r.beddif, q.beddif))
            return false;
        for (int32_t c = 0; c < r.ncpl; ++c)
            if (r.j[c] != q.j[c] || !same(r.rate[c], q.rate[c])) return false;
    }
    return true;
}

void wqsrc_point(const WqsrcElement& e, const PointValues& C, const PointValues& CB, float U, float V, float H,
                 PointValues& WS) {
    Blkcon& con = BLKCON;
    const int32_t nqal = e.nqal;
    const int32_t b = e.b;
    for (int32_t k = 1; k <= nqal; ++k) {
        con.SRC(k) = 0.0f;
        con.DKR(k) = 0.0f;
        WS(k) = 0.0f;
    }
    if (b == 0) return;

    const SrcPoint p{C, CB, U, V, H, e.N, e.m, b, WS, TemperatureFactor::at(C)};
    for (int32_t i = 0; i < e.count; ++i) {
        const WqsrcElement::Term& t = e.term[i];
        const int32_t k = t.k;
        switch (t.kind) {
            case WqsrcElement::ARB_RATES: arb_point(k, e.arb[i], p); break;
            case WqsrcElement::ARB: arb_terms(k, t.n, p); break;
            case WqsrcElement::TEMP: TEMPSRC(k, C, CB, H, p.m, b); break;
            case WqsrcElement::OTHER:
                switch (t.n) {
                    case 2: bod_terms(k, p); break;
                    case 3: do_terms(k, p); break;
                    case 4: orgn_terms(k, p); break;
                    case 5: nh3_terms(k, p); break;
                    case 6: no2_terms(k, p); break;
                    case 8: orgp_terms(k, p); break;
                    case 9: po4_terms(k, p); break;
                    case 10: ALGSRC(k, p); break;
                    case 12: ssed_terms(k, p); break;
                    case 13: sand_terms(k, p); break;
                    case 15: coliform_terms(k, p); break;
                    default: break;
                }
                break;
        }
    }
}

bool sources_stay_on_thread() {
    const Blkcon& con = BLKCON;
    if (con.ISAND > 0 || con.ISSED > 0) return false;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k)
        if (con.ITYPQ(k) > 9) return false;
    return true;
}

void WQSRC(const PointValues& C, const PointValues& CB, float U, float V, float H, int32_t N, PointValues& WS,
           int32_t MODE) {
    WqsrcElement e;
    wqsrc_element(N, MODE, e);
    wqsrc_point(e, C, CB, U, V, H, WS);
}

void NULSRC() {}

}  // namespace model
