#include "model/processes/sandcap.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blksnd.hpp"

namespace model {

namespace {

constexpr float SIXTH = 1.0f / 6.0f;

/// Dimensionless grain size of diameter d (m) under viscosity nu.
float grain_size(float d, float nu) {
    const Blksnd& s = BLKSND;
    return d * std::pow((s.SGSAND - 1.0f) * s.GRAV, 0.33333f) / std::pow(nu, 0.666667f);
}

/// The pass-1 total of `capacity` at diameter d1 (m); with several classes each class slot j
/// gets `capacity` at its own diameter, scaled so that the classes add up to the total. A sum
/// of zero leaves every class at 0. Every capacity is capped by SCAPMX: the total, each class
/// as it is computed (so the classes share the total in the ratio of their capped values), and
/// each scaled class.
template <class Capacity>
float passes(float d1, Capacity capacity) {
    Blksnd& s = BLKSND;
    const float total = std::min(s.SCAPMX, capacity(d1));
    const int32_t first = s.ISANDC(1), last = s.ISANDC(2);
    if (first == last) {
        s.SANDCAP(1) = total;
        return total;
    }
    float sum = 0.0f;
    for (int32_t j = first; j <= last; ++j) {
        s.SANDCAP(j) = std::min(s.SCAPMX, capacity(s.DSAND(j) / 1000.0f));
        sum += s.SANDCAP(j);
    }
    const float scale = sum > 0.0f ? total / sum : 0.0f;
    for (int32_t j = first; j <= last; ++j) s.SANDCAP(j) = std::min(s.SCAPMX, s.SANDCAP(j) * scale);
    return total;
}

[[noreturn]] void grain_size_stop(std::string_view what, int code) {
    static const io::Format f("/, A, A");
    io::write(io::CONSOLE_OUT, f, io::Items{std::string_view(" ## non dimensional grain size"), what});
    io::stop_code(code);
}

/// Critical Shields parameter of van Rijn for the dimensionless grain size D.
float critical_shields(float D) {
    if (D <= 4.0f) return 0.24f / D;
    if (D <= 10.0f) return 0.14f * std::pow(D, -0.64f);
    if (D <= 20.0f) return 0.04f * std::pow(D, -0.1f);
    if (D <= 150.0f) return 0.013f * std::pow(D, 0.29f);
    return 0.055f;
}

/// Factor k of van Rijn's critical velocity for the median diameter d50 (m).
float critical_velocity_factor(float d50) {
    if (d50 < 1.0e-4f) grain_size_stop(" is too small ## ", 111);
    if (d50 < 5.0e-4f) return 0.19f * std::pow(d50, 0.1f);
    if (d50 < 0.002f) return 8.5f * std::pow(d50, 0.6f);
    grain_size_stop(" is too large ## ", 114);
}

}  // namespace

void USTRMN(float h, float& ustar, float U) { ustar = std::sqrt(BLKSND.GRAV) * BLKSND.VISC * U / std::pow(h, SIXTH); }

float ACKWHT(float U, float h, float nu, float& ustar) {
    const Blksnd& s = BLKSND;
    const float g = s.GRAV;
    const float sg = s.SGSAND;
    USTRMN(h, ustar, U);
    const float us = ustar;
    auto capacity = [&](float d) {
        const float dgr = grain_size(d, nu);
        float n = 0.0f, m = 1.5f, A = 0.17f, C = 0.025f;
        if (dgr <= 60.0f) {
            const float lg = std::log10(dgr);
            n = 1.0f - 0.56f * lg;
            m = 9.66f / dgr + 1.34f;
            A = 0.23f / std::sqrt(dgr) + 0.14f;
            C = std::pow(10.0f, (2.86f - lg) * lg - 3.53f);
        }
        if (us == 0.0f) return 0.0f;
        const float fgr = std::pow(us, n) * std::pow(U / (5.656854f * std::log10(10.0f * h / d)), 1.0f - n) /
                          std::sqrt(d * (sg - 1.0f) * g);
        const float ggr = C * std::pow(std::max(0.0f, fgr / A - 1.0f), m);
        return d * sg * ggr / (h * std::pow(us / U, n));
    };
    return passes(s.SNDW3 / 1000.0f, capacity);
}

float SANDCAP1(float U, float h, float nu, float& ustar) {
    const Blksnd& s = BLKSND;
    const float g = s.GRAV;
    const float sg = s.SGSAND;
    const float rho = s.RHOWS;
    const float d50 = s.D50S / 1000.0f;
    const float d90 = s.D90S / 1000.0f;
    USTRMN(h, ustar, U);
    auto capacity = [&](float d) {
        const float D = grain_size(d, nu);
        if (D <= 1.0f) grain_size_stop(" is too small ## ", 110);
        const float theta = critical_shields(D);
        const float k = critical_velocity_factor(d50);
        if (U == 0.0f) return 0.0f;
        const float nv = s.VISC * U / std::pow(h, SIXTH);
        const float tc = theta * rho * (sg - 1.0f) * g * d50;
        const float T = std::max(0.0f, (rho * g * nv * nv - tc) / tc);
        const float root = std::sqrt((sg - 1.0f) * g);
        const float qb = T < 3.0f ? 0.053f * root * std::pow(d50, 1.5f) * std::pow(T, 2.1f) / std::pow(D, 0.3f)
                                  : 0.1f * root * std::pow(d50, 1.5f) * std::pow(T, 1.5f) / std::pow(D, 0.3f);
        const float Uc = std::log10(12.0f * h / (3.0f * d90)) * k;
        const float Me = std::max(0.0f, U - Uc) / std::sqrt((sg - 1.0f) * g * d50);
        const float qs = 0.012f * U * d50 * std::pow(Me, 2.4f) * std::pow(D, -0.6f);
        return (qb + qs) * sg / (U * h);
    };
    return passes(d50, capacity);
}

float SANDCAP2(float U, float h, float nu, float& ustar) {
    const Blksnd& s = BLKSND;
    const float g = s.GRAV;
    const float sg = s.SGSAND;
    const float d50 = s.D50S / 1000.0f;
    const float d90 = s.D90S / 1000.0f;
    ustar = 0.0f;
    // The geometric standard deviation of the mixture, at least 1.
    const float sigma = std::exp(std::log(d90 / d50) / 1.29f);
    const float nv = s.VISC * U / std::pow(h, 2.0f / 3.0f);
    const float slope = nv * nv;
    auto capacity = [&](float d) {
        if (slope <= 0.0f) return 0.0f;
        const float fg = U / std::sqrt((sg - 1.0f) * g * d);
        const float rg = std::sqrt((sg - 1.0f) * g * d * d * d) / nu;
        const float Y = std::pow(rg, -0.6f);
        const float tauc = 0.22f * Y + 0.06f * std::pow(10.0f, -7.7f * Y);
        const float fg0 = 4.596f * std::pow(tauc, 0.5293f) / (std::pow(slope, 0.1405f) * std::pow(sigma, 0.1606f));
        if (fg <= fg0) return 0.0f;
        return 9002.8f * (fg - fg0) * (fg - fg0) * std::pow(slope, 2.0f / 3.0f) * std::pow(h / d, -1.0f / 3.0f) /
               1.0e6f;
    };
    return passes(d50, capacity);
}

}  // namespace model
