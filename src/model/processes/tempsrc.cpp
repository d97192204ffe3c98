#include "model/processes/tempsrc.hpp"

#include <algorithm>
#include <cmath>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkmet.hpp"
#include "model/common/blktim.hpp"
#include "model/processes/radiat.hpp"

namespace model {

namespace {

// Surface exchange at one water temperature (metric: degrees C, kJ/m2 per hour; English:
// degrees F, BTU/ft2 per hour).
struct Exchange {
    float es;  // saturation vapour pressure
    float Qb;  // back radiation
    float WF;  // wind function
    float E;   // evaporation
    float Hc;  // conduction
};

Exchange exchange_at(float Tw, float ea, int32_t m) {
    const Blktim& T = BLKTIM;
    const bool metric = T.METSW == 1;
    Exchange x{};
    x.es = metric ? 8.8534f * std::exp(0.054f * Tw) - 2.8345f : 0.1001f * std::exp(0.03f * Tw) - 0.0837f;
    x.Qb = metric ? 1.979964e-7f * std::pow(Tw + 273.0f, 4.0f) : 1.6781001e-9f * std::pow(Tw + 460.0f, 4.0f);
    x.WF = T.AE(m) + T.BE(m) * T.WIND(m);
    const float L = metric ? 2400.0f - 0.9f * Tw : 1084.0f - 0.5f * Tw;
    const float rho = metric ? 998.0f : 62.4f;
    x.E = (x.es - ea) * rho * x.WF * L;
    x.Hc = (T.DRYBULB(m) - Tw) * rho * x.WF * L * (metric ? 0.6096f : 0.01f);
    return x;
}

// Light extinction of the short wave inside the column; with algae their self-shading.
float extinction(const PointValues& C) {
    const Blkcon& con = BLKCON;
    if (con.IALG <= 0) return con.EXTSOL;
    const float A = C(con.IALG);
    return con.EXTALG(1) + con.EXTALG(2) * con.ALPH0 * A +
           con.EXTALG(3) * std::pow(con.ALPH0 * std::max(A, 0.0f), 2.0f / 3.0f);
}

// lambda / (1 - e^(-lambda H)), the share per metre of the short wave absorbed over depth H;
// 1/H without extinction.
float absorbed_per_metre(float lambda, float H) {
    const float x = lambda * H;
    return x != 0.0f ? lambda / -std::expm1(-x) : 1.0f / H;
}

void diagnostic_line(int32_t m, const Exchange& x, float ea, float dh) {
    Blkmet& met = BLKMET;
    const Blktim& T = BLKTIM;
    if (T.LHEAT <= 0 || met.IHBPRT(m) != 0) return;
    static const io::Format f("F5.0, F6.2, I5, 3F12.1, 3F8.1");
    io::write(T.LHEAT, f,
              io::Items{T.DAYOFY, BLK1.TET, m, T.SOLARQ(m) / dh, T.ATMLWQ(m) / dh, -x.Qb, x.Hc, -x.E,
                        x.WF * (x.es - ea) * 24.0f * 1000.0f});
    met.IHBPRT(m) = 1;
}

}  // namespace

void TEMPSRC(int32_t k, const PointValues& C, const PointValues& CB, float H, int32_t m, int32_t b) {
    Blkcon& con = BLKCON;
    const Blktim& T = BLKTIM;
    const float delt = BLK1.DELT;
    if (delt <= 1e-4f) return;
    const float thick = BLK1.RATEB(k, 2, m);
    const float X = thick > 0.0f ? BLK1.RATEB(k, 1, m) / thick : 0.0f;
    if (b == 2) {
        con.SRC(k) = CB(k) * X;
        con.DKR(k) = -X;
        return;
    }
    if (b == 5) {
        if (con.IBEDQ(k) != 0) {
            con.SRC(k) += C(k) * X;
            con.DKR(k) -= X;
        }
        return;
    }
    if (b != 1 && b != 3 && b != 4) return;
    // The surface terms need the met values of an element type 1..100; a whole hundred (type 0)
    // has none, but the whole column's exchange with the bed needs no met data.
    if (m < 1) {
        if (b == 3 && thick > 0.0f) {
            const float Xh = BLK1.RATEB(k, 1, m) / H;
            con.SRC(k) = CB(k) * Xh;
            con.DKR(k) = -Xh;
        }
        return;
    }

    const bool metric = T.METSW == 1;
    const float dh = delt / 3600.0f;
    const float temp = C(k);
    const float Tw = metric ? temp : 1.8f * temp + 32.0f;
    const float Tw2 = metric ? Tw + 0.5f : Tw + 0.9f;
    const float ea = T.VAPRPRES(m) > 0.01f ? T.VAPRPRES(m) : wet_bulb_vapour_pressure(m);
    const Exchange x = exchange_at(Tw, ea, m);
    const Exchange x2 = exchange_at(Tw2, ea, m);
    const float dQ = (x.Qb - x2.Qb + x.E - x2.E - x.Hc + x2.Hc) * dh;

    if (b == 3) {
        const float Qn = T.SOLARQ(m) + T.ATMLWQ(m) + (x.Hc - x.Qb - x.E) * dh;
        const float K = metric ? delt * H * 998.0f * 4.1865f : H * 3.2808f * 62.4f * delt * 1.8f;
        con.DKR(k) = 2.0f * dQ / K;
        con.SRC(k) = Qn / K - temp * 2.0f * dQ / K;
        if (thick > 0.0f) {
            const float Xh = BLK1.RATEB(k, 1, m) / H;
            con.SRC(k) += CB(k) * Xh;
            con.DKR(k) -= Xh;
        }
    } else if (b == 1) {
        const float Qs = (x.Hc - x.Qb - x.E) * dh + T.ATMLWQ(m) + 0.2f * T.SOLARQ(m);
        // English energies are per square foot: the flux is brought to metres (3.2808 ft) as the
        // column's divisor does.
        const float K1 = metric ? delt * 4178.127f : 62.4f * delt * 1.8f * 3.2808f;
        con.DKR(k) = 2.0f * dQ / K1;
        con.SRC(k) = Qs / K1 - temp * con.DKR(k);
    } else {
        const float lambda = extinction(C);
        const float z = BLK1.ZDEP;
        const float Qz =
            (absorbed_per_metre(lambda, H) * std::exp(-lambda * z) + std::exp(-3.0f * z)) * 0.6f * T.SOLARQ(m);
        con.DKR(k) = 0.0f;
        con.SRC(k) = metric ? Qz / (delt * 4178.127f) : Qz / (delt * 62.4f * 1.8f * 3.2808f);
    }
    diagnostic_line(m, x, ea, dh);
}

}  // namespace model
