/*
 * Sums the short-wave and long-wave energy of each met type over a step into SOLARQ and ATMLWQ,
 * moving the clock as it goes. RADIAT clears the sums and cuts the step into parts that stay
 * within one day; each part sets HOUR, calls GETMET, renews the sun geometry when due and adds its
 * energies. The geometry stays in BLKCCL.SUNGEO between calls, so steps within the same day reuse
 * it. METSW selects one of two coefficient sets, which must not be mixed.
 */
#include "model/processes/radiat.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkccl.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blktim.hpp"
#include "model/input/getmet.hpp"
#include "model/processes/procstep.hpp"

namespace model {

namespace {

constexpr float PI = 3.14159265f;

bool metric() { return BLKTIM.METSW == 1; }

// RADIAT calls this only while ISET is 0, so a later change of site data has no effect here until
// ISET is 0 again. DLONG is in hours, 15 degrees to the hour: XLONG 97.5 with STDMER 90 gives 0.5.
void site_constants() {
    SunGeometry& sun = BLKCCL.SUNGEO;
    const Blkcon& con = BLKCON;
    sun.PHI = con.XLAT * 0.01745349f;
    sun.DLONG = (con.XLONG - con.STDMER) / 15.0f;
    sun.ISC = metric() ? 4870.8f : 438.0f;
    sun.PFAC = metric() ? std::exp(-con.ELEVS / 771.76f) : std::exp(-con.ELEVS / 2532.0f);
    sun.ISET = 1;
}

void day_geometry() {
    SunGeometry& sun = BLKCCL.SUNGEO;
    const float w = 0.0172144f;
    const float D = BLKTIM.DAYOFY;
    const float r = 1.0f + 0.017f * std::cos((186.0f - D) * w);
    sun.R2 = r * r;
    sun.DECL = 0.40928432f * std::cos((172.0f - D) * w);
    sun.EQT = 0.000121f - 0.12319f * std::sin(w * (D - 1.0f) - 0.07014f) -
              0.16549f * std::sin(2.0f * w * (D - 1.0f) + 0.3088f);
    const float h0 = sunset_hour_angle(sun.PHI, sun.DECL);
    sun.TSR = 12.0f - h0 * 12.0f / PI + sun.DLONG;
    // Mirrors sunrise about a noon shifted by DLONG. With h0 = PI/2 and DLONG = 0.5, TSR is 6.5,
    // TSS is 24 - 6.5 + 1 = 18.5 and DAYLEN is 12.
    sun.TSS = 24.0f - sun.TSR + 2.0f * sun.DLONG;
    BLKTIM.DAYLEN = sun.TSS - sun.TSR;
}

// Reflectivity of the water surface at altitude ad (degrees) for the cloud class.
float reflectivity(int32_t cls, float ad) {
    float A = 1.18f, B = -0.77f;
    if (cls >= 2 && cls <= 6) {
        A = 2.2f;
        B = -0.97f;
    } else if (cls >= 7 && cls <= 10) {
        A = 0.95f;
        B = -0.75f;
    } else if (cls == 11) {
        A = 0.35f;
        B = -0.45f;
    }
    return A * std::pow(ad, B);
}

// Short wave of element type m over the daylight of the part [t1, t2] (clock hours).
float short_wave(int32_t m, float t1, float t2, float ea) {
    const SunGeometry& sun = BLKCCL.SUNGEO;
    const Blktim& T = BLKTIM;
    if (!(t1 < sun.TSS && sun.TSR < t2)) return 0.0f;
    // The part is clipped to daylight and turned into hours from solar noon, negative in the
    // morning.
    const float ub = std::max(t1, sun.TSR) - 12.0f - sun.DLONG + sun.EQT;
    const float ue = std::min(t2, sun.TSS) - 12.0f - sun.DLONG + sun.EQT;
    const float sp = std::sin(sun.PHI), cp = std::cos(sun.PHI);
    const float sd = std::sin(sun.DECL), cd = std::cos(sun.DECL);
    // The altitude is taken at the middle of the clipped part: ub = -3 and ue = 1 give the angle
    // -PI/12, one hour before noon.
    const float s = sp * sd + cp * cd * std::cos((ub + ue) * PI / 24.0f);
    const float alpha = std::asin(std::clamp(s, -1.0f, 1.0f));
    if (alpha < 0.01f) return 0.0f;
    const float ad = 57.295135f * alpha;
    const float C = T.CLOUD(m);
    // Inverts the exponential curve of wet_bulb_vapour_pressure to get the dew point that belongs
    // to ea.
    const float tdew =
        metric() ? std::log((ea + 2.8345f) / 8.8534f) / 0.054f : std::log((ea + 0.0837f) / 0.1001f) / 0.03f;
    const float pw = metric() ? 0.02936f * std::exp(0.08802f * tdew) : 0.00614f * std::exp(0.0489f * tdew);
    const float M = sun.PFAC / (std::sin(alpha) + 0.15f * std::pow(ad + 3.885f, -1.253f));
    const float water = 0.465f + 0.0408f * pw;
    const float a1 = std::exp(-water * (0.129f + 0.171f * std::exp(-0.88f * M)) * M);
    const float a2 = std::exp(-water * (0.179f + 0.421f * std::exp(-0.721f * M)) * M);
    // Cloud cover 0 gives class 1, 0.5 class 6 and 1 class 11.
    const float R = reflectivity(int32_t(10.0f * C + 1.0f), ad);
    // The power law exceeds 1 near the horizon (class 1 at 1 degree gives 1.18), which would make
    // the absorbed share 1 - R negative.
    if (R >= 1.0f) return 0.0f;
    if (T.SOLARRAD(m) != -1.0f) return T.SOLARRAD(m) * (t2 - t1) * (1.0f - R);
    const float cf = C > 0.9f ? 0.5f : 1.0f - 0.65f * C * C;
    const float X = sine_altitude_hours(sun.PHI, sun.DECL, ub, ue);
    const float ab = T.ABSORP(m);
    return cf * (sun.ISC / sun.R2) * X * (1.0f - R) * ((1.0f - ab - a1) / 2.0f + a2) /
           (1.0f - (1.0f + ab - a1) / 2.0f * R);
}

// Energies of every element type over the part [t1, t2] of the step.
void part_energies(float t1, float t2) {
    Blktim& T = BLKTIM;
    const int32_t nmat = met_types();
    const float len = t2 - t1;
    for (int32_t m = 1; m <= nmat; ++m) {
        // A value of -1 marks vapour pressure as not supplied; it is then derived from the wet and
        // dry bulb temperatures.
        const float ea = T.VAPRPRES(m) != -1.0f ? T.VAPRPRES(m) : wet_bulb_vapour_pressure(m);
        T.SOLARQ(m) += short_wave(m, t1, t2, ea);
        const float C = T.CLOUD(m);
        const float Td = T.DRYBULB(m);
        T.ATMLWQ(m) += metric() ? (1.0f + 0.17f * C * C) * len * 1.8552265e-12f * std::pow(Td + 273.0f, 6.0f)
                                : (1.0f + 0.17f * C * C) * len * 4.849709e-15f * std::pow(Td + 460.0f, 6.0f);
        if (m == 1) {
            const int32_t lout = BLK1.LOUT;
            io::write_free(lout, io::Items{std::string_view("TOTAL SOLAR AND LONG WAVE RADIATION AT TIME")});
            io::write_free(
                lout, io::Items{T.HOUR, std::string_view("="), T.SOLARQ(1), T.ATMLWQ(1), std::string_view("(kJ/m2)")});
        }
    }
}

// One part of the step, ending at the clock hour HOUR = t2.
void part(float t1, float t2, bool& geometry_due) {
    BLKTIM.HOUR = t2;
    GETMET(BLKTIM.HOUR, BLKTIM.IYR);
    if (geometry_due) {
        day_geometry();
        geometry_due = false;
    }
    // Comes last because it reads the met values and the sun geometry prepared above.
    part_energies(t1, t2);
}

}  // namespace

float wet_bulb_vapour_pressure(int32_t m) {
    const Blktim& T = BLKTIM;
    const float Tw = T.WETBLB(m), Td = T.DRYBULB(m), P = T.ATMPR(m);
    if (metric()) return 8.8534f * std::exp(0.054f * Tw) - 2.8345f - P * 0.0006606f * (Td - Tw) * (1.0f + Tw / 872.78f);
    return 0.1001f * std::exp(0.03f * Tw) - 0.0837f - P * 0.000367f * (Td - Tw) * (1.0f + (Tw - 32.0f) / 1571.0f);
}

float sunset_hour_angle(float phi, float decl) {
    // The cosine clamped: beyond the polar circles the sun stays up (pi) or down (0) all day.
    return std::acos(std::clamp(-std::tan(phi) * std::tan(decl), -1.0f, 1.0f));
}

// Closed-form integral of the sine of the altitude from ub to ue, in hours; 12/PI comes from
// integrating over hours instead of radians. At phi = decl = 0 from -6 to 6 it gives 24/PI, about
// 7.64.
float sine_altitude_hours(float phi, float decl, float ub, float ue) {
    return (ue - ub) * std::sin(phi) * std::sin(decl) +
           (12.0f / PI) * std::cos(phi) * std::cos(decl) * (std::sin(PI * ue / 12.0f) - std::sin(PI * ub / 12.0f));
}

void RADIAT() {
    Blktim& T = BLKTIM;
    const int32_t nmat = met_types();
    // Resets both to the "not supplied" mark before GETMET is called, so values from an earlier
    // step cannot pass for current ones.
    for (int32_t m = 1; m <= nmat; ++m) {
        T.SOLARRAD(m) = -1.0f;
        T.VAPRPRES(m) = -1.0f;
    }
    const float delt = BLK1.DELT;
    bool geometry_due = BLKCCL.SUNGEO.ISET == 0;
    if (geometry_due) site_constants();
    T.SOLARQ.fill(0.0f);
    T.ATMLWQ.fill(0.0f);
    if (delt == 0.0f) {
        // A steady step is one whole day of 24 one-hour parts.
        for (int32_t i = 1; i <= 24; ++i) part(float(i - 1), float(i), geometry_due);
        return;
    }
    float t1 = T.HOUR;
    float h = T.HOUR + delt / 3600.0f;
    // The step is cut at every midnight it passes; the new day's geometry applies after it.
    // (An hour so large that taking 24 off no longer changes it is not cut.)
    while (h > 24.0f && h - 24.0f < h) {
        // The old day's part must be finished before next_day changes DAYOFY. From hour 22 a step
        // of 14400 s gives h = 26, so the parts are 22 to 24 and then 0 to 2 on the new day.
        part(t1, 24.0f, geometry_due);
        h = h - 24.0f;
        BLK1.TET = BLK1.TET - 24.0f;
        next_day();
        geometry_due = true;
        t1 = 0.0f;
    }
    part(t1, h, geometry_due);
}

}  // namespace model
