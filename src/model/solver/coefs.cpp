#include "model/solver/coefs.hpp"

#include <cmath>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blksol.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/densal2.hpp"
#include "model/input/dentem.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/coef1.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/coef3.hpp"
#include "model/solver/coefj.hpp"
#include "model/solver/coefst.hpp"
#include "model/solver/coefv.hpp"

namespace model {

void element_coefs(int32_t& N, int32_t& MODE) {
    const int32_t imat = BLKNOD.IMAT(N);
    if (imat <= 0) return;
    if (imat > 1000 && imat < 5000) {
        COEFST(N, MODE);
        return;
    }
    const int32_t family = BLKNOD.NETYP(N) / 10;
    if (family == 2) {
        COEF3(N, MODE);
    } else if (family == 1) {
        if (imat < 900) {
            COEF2(N, MODE);
        } else if (imat >= 904 && imat <= 997 && MODE != 0 && BLKNOD.NETYP(N) != 17) {
            // Junctions take their own dispersion in the frontal solver and their right-hand
            // sides in the re-solution too. A short special element (five nodes or fewer) has
            // no junction's node slots and goes on to the vertical slices' routine, which gives
            // it nothing.
            int32_t mode = MODE == 2 ? 2 : 1;
            COEFJ(N, mode);
        } else {
            COEFV(N, MODE);
        }
    } else if (MODE != 0 || imat < 900) {
        COEF1(N, MODE);
    }
}

bool is_coef2_element(int32_t N) {
    const int32_t imat = BLKNOD.IMAT(N);
    return imat > 0 && !(imat > 1000 && imat < 5000) && BLKNOD.NETYP(N) / 10 == 1 && imat < 900;
}

float flow_angle(float u, float v) {
    if (u == 0.0f && v == 0.0f) return 0.0f;
    float a = std::atan2(v, u);
    if (a > 1.570795f && a < 4.712385f) a -= 3.14159f;
    return a;
}

float density_gradient_dispersion(int32_t m, float G, float Hp, float ubar) {
    const Blkden& d = BLKDEN;
    float ustar = 0.03f * ubar;
    if (d.USTAR_MIN(m) > ustar) ustar = d.USTAR_MIN(m);
    const float ri = std::fabs(G * BLKSND.GRAV * Hp * Hp / (ustar * ustar));
    float D = 0.0f;
    if (ri > 0.0f) D = ustar * Hp * d.DGA(m) * std::pow(ri, d.DGB(m));
    if (D > d.DGMAX(m)) D = d.DGMAX(m);
    return D;
}

namespace {

// The factor with x and the power formed in the arithmetic of Real.
template <class Real>
float factor_of(float r) {
    if (r >= 2.0e-7f) return 1.0f;
    const Real x = Real(-0.3048) * Real(r);
    if (x > Real(1.1335e-6)) {
        const Real f = Real(6.888e-5) * std::pow(x, Real(-0.7));
        return f > Real(0.05) ? float(f) : 0.05f;
    }
    return 1.0f;
}

}  // namespace

float stratification_factor(float r) { return factor_of<float>(r); }

float stratification_factor_8(float r) { return factor_of<double>(r); }

RhsTarget r1_target() { return {BLKSOL.R1.data(), 1, MEQ + 1}; }

void scatter_rhs(int32_t N) { scatter_rhs(N, r1_target()); }

void scatter_rhs(int32_t N, const RhsTarget& t) { scatter_rhs(N, t, BLK1.NCN, BLKEST.F.data(), MEU, BLKCON.NQG); }

void scatter_rhs(int32_t N, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg) {
    if (t.base == nullptr) return;
    for (int32_t j = 1; j <= ncn; ++j) {
        const int32_t n = BLKNOD.NOP(N, j);
        if (n == 0) continue;
        const int32_t eq = BLKNOD.NBC(n < 0 ? -n : n);
        if (eq <= 0) continue;
        float* x = t.base + std::size_t(eq) * t.row;
        for (int32_t K = 1; K <= nqg; ++K)
            x[std::size_t(K - 1) * t.member] += f[std::size_t(K - 1) * ld + std::size_t(j - 1)];
    }
}

void echo_low_diffusion(int32_t N, float difx) {
    static const io::Format f("A, I5, A, F10.2, A, F10.4");
    io::write(ECHO_CHANNEL, f, io::Items{"  Low diffusion for Elem ", N, "  Time = ", BLK1.TET, " DIFX = ", difx});
}

void echo_low_diffusion(int32_t N, float difa, float difb) {
    static const io::Format f("A, I5, A, F10.2, 2(A, F10.4)");
    io::write(ECHO_CHANNEL, f,
              io::Items{"  Low diffusion for Elem ", N, "  Time = ", BLK1.TET, " DIFA = ", difa, "  DIFB = ", difb});
}

int32_t material_of(int32_t N) { return BLKNOD.IMAT(N) % 100; }

void no_diffusion_material(std::string_view routine, int32_t N) {
    input_error(routine, "element " + std::to_string(N) + " has material code " + std::to_string(BLKNOD.IMAT(N)) +
                             ": material type 0 has no diffusion data");
}

float node_width(int32_t n) {
    const Blknod& nod = BLKNOD;
    // The reference depth at the node is taken as at least 0.001 (a bed at the reference surface).
    float zr = BLK1.ELEV - nod.AO(n);
    if (zr < 0.001f) zr = 0.001f;
    return nod.WIDTH(n) + (nod.SS1(n) + nod.SS2(n)) * (float(BLKXYZ.ZNODE(n)) - nod.AO(n)) * nod.DEP(n) / zr;
}

float water_density(int32_t n) {
    const Blkcon& con = BLKCON;
    if (con.ISALIN > 0) return DENSAL2(BLKNOD.CONC(con.ISALIN, n), 2);
    if (con.ITEMP > 0) return DENTEM(BLKNOD.CONC(con.ITEMP, n), 2);
    return 1001.04f;
}

}  // namespace model
