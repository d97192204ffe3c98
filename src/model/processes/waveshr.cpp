// WAVESHR: the bed shear of wind waves, with the wave formulas of one node.
#include "model/processes/waveshr.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/unblocked.hpp"
#include "model/processes/setvel.hpp"

namespace model {

namespace {

// Turns wind speed, fetch and depth into a wave shear that is added to the bed shear of the nodes.
// WAVESHR walks the elements and calls WAVEBS for their nodes; that picks the deep or the shallow
// wave formulas, carries the wave motion down to the bed and ends in the friction factor. The
// strongest wave per node is collected in WAVESHR_WORK, and a last pass over the nodes converts it
// to shear. TAUB must already hold the other shear, since the result is added to it.
constexpr float TWO_PI = 6.2831853f;

/// Friction factor of a wave of excursion a (m) and orbital velocity ub over roughness ks.
float friction_factor(float a, float ub, float ks, float visc) {
    // The floor keeps the ratios and powers below finite when there is no wave motion (excursion
    // 0).
    const float A = std::max(0.001f, a);
    const float rel = A / ks;
    if (rel < 1.57f) return 0.3f;
    float f = rel > 100.0f ? 0.09f / std::pow(ub * A / visc, 0.2f) : 0.4f * std::pow(ks / A, 0.75f);
    float fn = f;
    for (int step = 0; step < 25; ++step) {
        // The factor stands on both sides of this relation, so it is iterated. Each step moves f
        // halfway to fn, and the loop ends once they differ by less than 2 % or after 25 steps.
        const float lg = 4.0f * std::log10(3.327f * rel * std::sqrt(f));
        fn = 1.0f / (lg * lg);
        const float r = (f - fn) / f;
        if (std::fabs(r) < 0.02f) break;
        f = f * (1.0f - r / 2.0f);
    }
    return fn;
}

/// Bed roughness of the waves over material type m.
float wave_roughness(int32_t m) {
    if (BLKSED.ZROUGH > 0.0f) return BLKSED.ZROUGH;
    const float n = BLKSED.MANNM(m);
    // The two branches meet at n = 0.02, where the sixth power gives 3.44e8 * 6.4e-11 = 0.022.
    if (n < 0.02f) return 3.44e8f * n * n * n * n * n * n;
    return 0.022f;
}

}  // namespace

float wave_stress_factor(float W) { return 0.71f * std::pow(0.4472222f * W, 1.23f); }

void WAVEDP(float UA, float F, float& H, float& T) {
    // Period and height grow with fetch until the second argument, which depends on wind alone,
    // caps them.
    T = std::min(0.06238f * std::pow(1610.0f * F * UA, 1.0f / 3.0f), 0.83f * UA);
    H = std::min(5.112e-4f * UA * std::sqrt(1610.0f * F), 0.02482f * UA * UA);
}

void WAVESH(float F, float W, float D, float& H, float& T) {
    const float UA = wave_stress_factor(W);
    const float X = 9.81f * D / (UA * UA);
    const float Y = 15794.101f * F / (UA * UA);
    const float A1 = std::tanh(0.53f * std::pow(X, 0.75f));
    const float A2 = std::tanh(0.833f * std::pow(X, 0.375f));
    H = 0.283f * A1 * std::tanh(0.00565f * std::sqrt(Y) / A1) * UA * UA / 9.81f;
    T = 7.54f * A2 * std::tanh(0.0379f * std::pow(Y, 1.0f / 3.0f) / A2) * UA / 9.81f;
}

float wave_length(float D, float T) {
    const float omega = TWO_PI / T;
    float L = std::sqrt(9.81f * D) * T;
    for (;;) {
        const float next = 61.638054f / (omega * omega) * std::tanh(TWO_PI * D / L);
        // Written as a negated comparison so that a NaN ends the loop instead of repeating it
        // forever.
        if (!(std::fabs(next - L) / next > 0.05f)) return next;
        L = next;
    }
}

void WAVEBS(float W, float F, float D, float KS, float VISC, float& UB, float& FW) {
    const float UA = wave_stress_factor(W);
    float ab = 0.0f;
    UB = 0.0f;
    if (F > 0.0f) {
        float H = 0.0f, T = 0.0f;
        // The depth that separates the two formula sets rises with the wind: for W = 10 it is
        // about 4.8.
        if (D >= 0.11972f * std::pow(0.447222f * W, 2.46f)) {
            WAVEDP(UA, F, H, T);
            ab = 0.5f * H * std::exp(-TWO_PI * D / (9.81f * T * T / TWO_PI));
        } else {
            WAVESH(F, W, D, H, T);
            // A wave cannot stand higher than 0.78 of the depth; at D = 1 the height stops at
            // 0.78.
            H = std::min(H, 0.78f * D);
            ab = 0.5f * H / std::sinh(TWO_PI * D / wave_length(D, T));
        }
        UB = TWO_PI * ab / T;
    }
    FW = friction_factor(ab, UB, KS, VISC);
}

void WAVESHR() {
    Blksed& s = BLKSED;
    const Blknod& d = BLKNOD;
    WaveshrWork& w = WAVESHR_WORK;
    const int32_t np = BLK1.NP;
    for (int32_t n = 1; n <= np; ++n) {
        w.UB(n) = 0.0f;
        w.FW(n) = 0.0f;
        w.MTYPE(n) = 0;
    }
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const int32_t m = d.IMAT(e) % 100;
        if (m <= 0 || !(s.WINDM(m) > 0.01f)) continue;
        BLK1.NCN = d.NCORN(e);
        const float ks = wave_roughness(m);
        for (int32_t j = 1; j <= BLK1.NCN; ++j) {
            const int32_t k = d.NOP(e, j);
            // A node shared by elements of one type has the same inputs in each, so it is computed
            // once per type.
            if (k <= 0 || (w.MTYPE(k) == m && d.DEP(k) >= 0.001f)) continue;
            BLKSND.GRAV = 9.81f;
            float ub = 0.0f, fw = 0.0f;
            WAVEBS(s.WINDM(m), s.FETCHM(m), std::max(0.1f, d.DEP(k)), ks, BLKSND.VISCN(k), ub, fw);
            // Velocity and friction factor are replaced together, so the pair belongs to one wave.
            if (ub > w.UB(k)) {
                w.UB(k) = ub;
                w.FW(k) = fw;
            }
            w.MTYPE(k) = m;
        }
    }
    for (int32_t n = 1; n <= np; ++n) {
        const float ub = w.UB(n);
        if (!(ub > 0.001f)) continue;
        float tau = 0.25f * s.RHOW * w.FW(n) * ub * ub;
        // With RHOW 1000, FW 0.02 and UB 0.5 the shear is 1.25, cut to 0.6 at 2 m depth but kept
        // at 3 m.
        if (tau >= 0.6f && d.DEP(n) <= 2.0f) tau = 0.6f;
        // The wave shear fades out in water shallower than 0.1 m, and adds nothing without water.
        s.TAUB(n) += tau * std::max(0.0f, std::min(1.0f, d.DEP(n) / 0.1f));
    }
}

}  // namespace model
