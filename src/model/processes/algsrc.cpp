#include "model/processes/algsrc.hpp"

#include <algorithm>
#include <cmath>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blktim.hpp"

namespace model {

namespace {

// Light at the water surface over the step from the short wave SOLARQ of element type m:
// metric kJ/m2 per second (coliforms: MJ/m2 per hour), English langleys per minute. A steady
// step spreads the day's energy over its daylight; without daylight (polar night) or without
// an element type (0) there is no light.
float surface_light(int32_t m, bool coliform) {
    const Blktim& T = BLKTIM;
    if (m < 1) return 0.0f;
    const float q = T.SOLARQ(m);
    const float delt = BLK1.DELT;
    if (delt <= 0.0f && T.DAYLEN <= 0.0f) return 0.0f;
    if (T.METSW == 1) {
        const float I = delt > 0.0f ? q / delt : q / (T.DAYLEN * 3600.0f);
        return coliform ? I * 3600.0f / 1000.0f : I;
    }
    return delt > 0.0f ? q / (delt * 3.685f) * 60.0f : q / (T.DAYLEN * 60.0f * 3.685f);
}

// Depth mean over the column of I(z) / (XKL + I(z)), I(z) = I e^(-lambda z), z = 0..H:
// ln((XKL + I) / (XKL + I e^(-lambda H))) / (lambda H), written so that it stays accurate as
// lambda H goes to 0, where it becomes I / (XKL + I).
float column_light_limit(float I, float XKL, float lambda, float H) {
    if (I <= 0.0f) return 0.0f;
    const float x = lambda * H;
    if (x == 0.0f) return I / (XKL + I);
    return -std::log1p(I * std::expm1(-x) / (XKL + I)) / x;
}

// Nitrogen limitation from NH3 and NO3; without either constituent growth is not limited.
float nitrogen_limit(const PointValues& C) {
    const Blkcon& con = BLKCON;
    if (con.INH3 <= 0 && con.INO3 <= 0) return 1.0f;
    const float N = (con.INH3 > 0 ? C(con.INH3) : 0.0f) + (con.INO3 > 0 ? C(con.INO3) : 0.0f);
    return N > 0.0f ? N / (con.XKN + N) : 0.0f;
}

float phosphate_limit(const PointValues& C) {
    const Blkcon& con = BLKCON;
    if (con.IPO4 <= 0) return 1.0f;
    const float P = C(con.IPO4);
    return P > 0.0f ? P / (con.XKP + P) : 0.0f;
}

// Extinction of the light by the water of element type m and the algae A (self-shading).
float algal_extinction(int32_t m, float A) {
    const Blkcon& con = BLKCON;
    const float shading =
        con.EXTALG(2) * con.ALPH0 * A + con.EXTALG(3) * std::pow(con.ALPH0 * std::max(A, 0.0f), 2.0f / 3.0f);
    if (BLK1.ALGEXT(m) > 0.01f) return BLK1.ALGEXT(m) + shading;
    return A > 0.0f ? con.EXTALG(1) + shading : con.EXTALG(1);
}

// Light limitation at the point: the column mean at b 3, the value at the point's depth at b 4;
// a steady step has light for DAYLEN of its 24 hours.
float light_limit(int32_t m, float A, const SrcPoint& p) {
    const float I = surface_light(m, false);
    const float lambda = algal_extinction(m, A);
    const float XKL = BLKCON.XKL;
    float FL = 0.0f;
    if (p.b == 3) {
        FL = column_light_limit(I, XKL, lambda, p.H);
    } else {
        const float Iz = I * std::exp(-lambda * BLK1.ZDEP);
        FL = Iz > 0.0f ? Iz / (XKL + Iz) : 0.0f;
    }
    if (BLK1.DELT == 0.0f) FL = FL * BLKTIM.DAYLEN / 24.0f;
    return FL;
}

// Share of the nitrogen uptake taken from NH3 when both NH3 and NO3 exist: by the ammonia
// preference; where the preferred form is absent the other gives all of it.
float ammonia_share(const PointValues& C) {
    const Blkcon& con = BLKCON;
    const float nh3 = C(con.INH3), no3 = C(con.INO3);
    if (nh3 + no3 <= 0.0f) return 0.0f;
    const float denom = (1.0f - con.PREFN) * no3 + con.PREFN * nh3;
    if (denom == 0.0f) return no3 <= 0.0f ? 1.0f : 0.0f;
    return con.PREFN * nh3 / denom;
}

// Growth mu and respiration rho of algae A move nitrogen, phosphorus and oxygen.
void nutrient_exchanges(float A, float mu, float rho, const PointValues& C) {
    Blkcon& con = BLKCON;
    const float uptake_n = con.ALPHA14(1) * mu * A;
    if (con.IORGN > 0) con.SRC(con.IORGN) += rho * con.ALPHA14(1) * A;
    if (con.INH3 > 0 && con.INO3 > 0) {
        const float p = ammonia_share(C);
        con.SRC(con.INH3) -= p * uptake_n;
        con.SRC(con.INO3) -= (1.0f - p) * uptake_n;
    } else if (con.INH3 > 0) {
        con.SRC(con.INH3) -= uptake_n;
    } else if (con.INO3 > 0) {
        con.SRC(con.INO3) -= uptake_n;
    }
    if (con.IORGP > 0) con.SRC(con.IORGP) += rho * con.ALPHA14(2) * A;
    if (con.IPO4 > 0) con.SRC(con.IPO4) -= mu * con.ALPHA14(2) * A;
    if (con.IDO > 0) con.SRC(con.IDO) += (mu * con.ALPHA14(3) - rho * con.ALPHA14(4)) * A;
}

}  // namespace

void ALGSRC(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    const int32_t b = p.b;
    if (b == 5) return;
    const int32_t m = p.m;
    const float A = p.C(k);
    const bool volume = b == 3 || b == 4;
    float mu = 0.0f, rho = 0.0f;
    if (volume) {
        const float limit = std::min(nitrogen_limit(p.C), phosphate_limit(p.C));
        mu = light_limit(m, A, p) * BLK1.RATEQ(k, 1, m) * limit * p.f(con.THALG(1));
        rho = BLK1.RATEQ(k, 2, m) * p.f(con.THALG(2));
    }
    float s = 0.0f;
    const float settle = BLK1.RATEQ(k, 3, m) * p.f(con.THALG(3));
    if (b == 2 || b == 4) p.WS(k) = settle;
    if (b == 3) s = BLK1.RATEQ(k, 3, m) / p.H * p.f(con.THALG(3));
    con.DKR(k) = con.DKR(k) + mu - rho - s;
    if (volume) nutrient_exchanges(A, mu, rho, p.C);
}

void coliform_terms(int32_t k, const SrcPoint& p) {
    Blkcon& con = BLKCON;
    const int32_t b = p.b;
    if (b == 5) return;
    const int32_t m = p.m;
    float g = 0.0f;  // decay per hour
    if (b == 3 || b == 4) {
        const float t90 = BLK1.T90DARK(m);
        if (t90 > 0.1f) g = 2.3026f / t90;
        const float lambda = BLK1.EXTTYP(m) > 1e-4f ? BLK1.EXTTYP(m) : con.EXTSOL;
        const float I = surface_light(m, true);
        const float collit = BLK1.COLLIT(m);
        if (b == 3) {
            // Depth mean of I(z)^0.7 over the column; I^0.7 without extinction.
            const float x = 0.7f * lambda * p.H;
            const float I07 = I > 0.0f ? std::pow(I, 0.7f) : 0.0f;
            const float Ibar = x != 0.0f ? I07 * -std::expm1(-x) / x : I07;
            if (Ibar > 0.001f && collit > 0.0f) g += 2.3026f * Ibar / collit;
        } else {
            const float Iz = I * std::exp(-lambda * BLK1.ZDEP);
            if (Iz > 0.001f && collit > 0.0f) g += 2.3026f * std::pow(Iz, 0.7f) / collit;
        }
    }
    float d = 0.0f;
    if (b == 2 || b == 4) p.WS(k) = BLK1.RATEQ(k, 1, m) * p.f(con.THCOL(2));
    if (b == 3) d = BLK1.RATEQ(k, 1, m) / p.H * p.f(con.THCOL(2));
    con.DKR(k) = con.DKR(k) - d - g * p.f(con.THCOL(1)) / 3600.0f;
}

}  // namespace model
