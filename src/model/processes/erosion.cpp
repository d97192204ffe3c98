// EROSMASS and EROSSURF: mass and surface erosion of the cohesive bed.
#include "model/processes/erosion.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blksed.hpp"
#include "model/processes/setvel.hpp"
#include "model/processes/sprop.hpp"

namespace model {

namespace {

/// The source (g/m2/s) of `mass` (kg/m2) eroded over the step.
float erosion_source(float mass) { return mass / exchange_step() * 1000.0f; }

/// Erodes the consolidated layers of node n under shear tau, `E` (kg/m2) of potential carried
/// over from the deposited bed; returns the eroded mass.
float erode_consolidated(int32_t n, float tau, float E) {
    Blksed& s = BLKSED;
    float eroded = 0.0f;
    const int32_t count = int32_t(s.BLTAU(n, 0));
    for (int32_t L = 1; L <= count; ++L) {
        const float thk = s.BLTHK(n, L);
        if (thk == 0.0f) continue;
        if (tau <= s.BLTAU(n, L)) break;
        if (E <= 0.0f) E = exchange_step() * (tau / s.BLTAU(n, L) - 1.0f) * s.BLERO(n, L);
        const float rhod = dry_density(s.BLDEN(n, L));
        const float loss = E / rhod;
        if (loss < thk) {
            s.BLTHK(n, L) = thk - loss;
            s.BLMAS(n) -= loss;
            return eroded + E;
        }
        eroded += rhod * thk;
        s.BLMAS(n) -= thk;
        s.BLTHK(n, L) = 0.0f;
        E -= rhod * thk;
    }
    return eroded;
}

}  // namespace

float exchange_step() { return BLK1.DELT > 0.0001f ? BLK1.DELT : 86400.0f; }

void EROSMASS() {
    Blksed& s = BLKSED;
    const int32_t nlayt = s.NLAYT;
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        const float tau = s.TAUB(b);
        if (tau <= s.TAUL(1)) {
            s.ERATE1(b) = 0.0f;
            continue;
        }
        // The bottom layer is never removed whole.
        const int32_t J = s.NLAYN(n) == nlayt ? nlayt - 1 : s.NLAYN(n);
        float eroded = 0.0f;
        for (int32_t L = 1; L <= J && tau >= s.TAUL(L); ++L) {
            eroded += s.DRYL(L) * s.THKLAY(n, L);
            s.BLMAS(n) -= s.THKLAY(n, L);
            s.THKLAY(n, L) = 0.0f;
            s.THKLAY(n, 7 + L) = 0.0f;
        }
        s.ERATE1(b) = erosion_source(eroded);
    }
}

void EROSSURF() {
    Blksed& s = BLKSED;
    const int32_t nlayt = s.NLAYT;
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        const float tau = s.TAUB(b);
        bool upper = false;  // surface erosion waits until mass erosion has cleared these
        for (int32_t L = 1; L < nlayt; ++L) upper = upper || s.THKLAY(n, L) > 0.0f;
        if (upper) {
            s.ERATE2(b) = 0.0f;
            continue;
        }
        float& T = s.THKLAY(n, nlayt);
        float eroded = 0.0f;
        float rest = 0.0f;  // potential left for the consolidated bed
        if (T > 0.0f) {
            const float tauc = s.TAUL(nlayt);
            if (tau < tauc) {
                s.ERATE2(b) = 0.0f;
                continue;
            }
            const float E = (tau / tauc - 1.0f) * s.ERMBOT * exchange_step();
            const float loss = E / s.DRYL(nlayt);
            if (loss < T) {
                T -= loss;
                s.BLMAS(n) -= loss;
                s.ERATE2(b) = erosion_source(E);
                continue;
            }
            eroded = s.DRYL(nlayt) * T;
            s.BLMAS(n) -= T;
            T = 0.0f;
            rest = E - eroded;
        }
        eroded += erode_consolidated(n, tau, rest);
        s.ERATE2(b) = erosion_source(eroded);
    }
}

}  // namespace model
