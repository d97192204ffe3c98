#include "model/processes/sprop.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/getcard.hpp"

namespace model {

namespace {

constexpr InputSite LINE1{"SPROP", "CSS1 LINE"};
constexpr InputSite LINE3{"SPROP", "SEDIMENT LINE 3"};
constexpr InputSite LAYER_LINE{"SPROP", "SEDIMENT LAYER LINE"};
constexpr InputSite WAVED_LINE{"SPROP", "WAVED LINE"};

int32_t lout() { return BLK1.LOUT; }

// The settling law 2 whose value `value` (K or W2) is not a finite number: names the
// concentration and the exponent that give it.
[[noreturn]] void law_stop(std::string_view name, float c, float n, std::string_view value) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%.*s: CONCENTRATION %.*s OUT OF RANGE: %.*s = %.7G WITH EXPONENT N = %.7G GIVES NO FINITE %.*s",
                  int(LINE1.source.size()), LINE1.source.data(), int(name.size()), name.data(), int(name.size()),
                  name.data(), double(c), double(n), int(value.size()), value.data());
    input_error(LINE1.routine, text);
}

void settling_law() {
    Blksed& s = BLKSED;
    static const io::Format f("8X, I8, 5F8.5");
    io::read(BLKTIM.IUZQK, f, io::Targets{&s.IWSOPT, &s.WSCON, &s.WSC1, &s.WSW1, &s.WSC2, &s.WSEXP});
    // Law 1 is listed and used as a constant velocity, law 2 as the concentration law; any
    // other value would be listed as the one and used as the other.
    verify_index(LINE1, "SETTLING LAW", s.IWSOPT, 1, 2);
    if (s.IWSOPT == 2) {
        // K = W1 / C1^n and W2 = K C2^n in 4-byte reals. Either may have no finite value (C1 = 0
        // with n > 0, a negative C1 or C2 with a fractional n, C2 = 0 with n < 0, an overflow):
        // such a law ends the run. C1 = 0 with n = 0 gives K = W1, with n < 0 K = 0.
        s.WSK = s.WSW1 / std::pow(s.WSC1, s.WSEXP);
        if (!std::isfinite(s.WSK)) law_stop("C1", s.WSC1, s.WSEXP, "K = W1 / C1**N");
        s.WSW2 = s.WSK * std::pow(s.WSC2, s.WSEXP);
        if (!std::isfinite(s.WSW2)) law_stop("C2", s.WSC2, s.WSEXP, "W2 = K * C2**N");
        static const io::Format head(
            "2/, 10X, 'SETTLING VELOCITIES...', 3/, 20X, 'CONC. RANGE(GM/CU.M)', 15X, 'SET. VEL(M/SEC)'");
        static const io::Format low("20X, ' 0.', 4X, 'TO', F10.2, 16X, 1P, E12.3");
        static const io::Format mid("13X, F10.3, 4X, 'TO', F10.2, 13X, 'VS=', 1P, E12.5, '*CONC**', F6.4");
        static const io::Format high("23X, 'ABOVE', F10.2, 21X, 1P, E12.3");
        io::write(lout(), head);
        io::write(lout(), low, io::Items{s.WSC1, s.WSW1});
        io::write(lout(), mid, io::Items{s.WSC1, s.WSC2, s.WSK, s.WSEXP});
        io::write(lout(), high, io::Items{s.WSC2, s.WSW2});
    } else {
        static const io::Format one("10X, 'SETTLING VELOCITY', T50, F8.4, '  (M/SEC)'");
        io::write(lout(), one, io::Items{s.WSCON});
    }
}

void roughness() {
    Blksed& s = BLKSED;
    static const io::Format f("8X, 2F8.0");
    io::read(BLKTIM.IUZQK, f, io::Targets{&s.VKARM, &s.ZROUGH});
    if (s.VKARM == 0.0f) s.VKARM = 0.4f;
    static const io::Format g(
        "2/, 14X, 'VON KARMANNS CONSTANT          =', F7.2, ' CONSTANT', /, 14X, "
        "'BED ROUGHNESS HEIGHT           =', F7.4, ' METERS  ', /");
    io::write(lout(), g, io::Items{s.VKARM, s.ZROUGH});
}

[[noreturn]] void too_many_layers(int32_t nlayt) {
    static const io::Format f("/, A, I3");
    static const io::Format g("/, A");
    io::write(lout(), f, io::Items{std::string_view(" Too many cohesive sediment layers, NLAYT ="), nlayt});
    io::write(lout(), g, io::Items{std::string_view(" Increase dimension MLAYER ")});
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in SPROP - Too many cohesive sediment layers")});
    io::stop_code(8110);
}

/// A bulk density must lie above the water density for a positive dry density.
void check_bulk_density(InputSite at, float bulk) {
    if (!(dry_density(bulk) > 0.0f)) range_stop(at, "BULK DENSITY", bulk);
}

/// Line 3: the layered-bed properties, DWTOP, and the listing up to the layer table's head.
void bed_properties() {
    Blksed& s = BLKSED;
    float T = 0.0f;
    static const io::Format f("8X, I8, 7F8.5");
    io::read(BLKTIM.IUZQK, f, io::Targets{&s.NLAYT, &s.TAUCD, &s.RHOW, &s.RHOBT, &T, &s.RHOSED, &s.ERMBOT, &s.VISCW});
    if (s.NLAYT > int32_t(MLAYER)) too_many_layers(s.NLAYT);
    verify_index(LINE3, "NUMBER OF LAYERS", s.NLAYT, 1, MLAYER);
    if (!(s.RHOSED > s.RHOW)) range_stop(LINE3, "DENSITY OF SEDIMENT MINERAL", s.RHOSED);
    check_bulk_density(LINE3, s.RHOBT);
    // Every layer holds the top layer's dry weight: a negative thickness makes it negative.
    if (!(T >= 0.0f)) range_stop(LINE3, "THICKNESS OF TOP LAYER", T);
    s.DWTOP = (s.RHOBT - s.RHOW) * T * s.RHOSED / (s.RHOSED - s.RHOW);

    static const io::Format dep("2/, 9X, 'CRIT. SHEAR FOR DEPOSITION =', T50, F10.3, ' (N/SQ.M =.1*DYNES/SQ.CM)'");
    static const io::Format bed("2/, 10X, 'LAYERED BED PROPERTIES...'");
    static const io::Format props(
        "2/, 14X, 'NUMBER OF LAYERS               =', I3, /, 14X, 'DENSITY OF SUSPENDING WATER    =', F7.1, "
        "' KG/CU.M', /, 14X, 'KIN. VISCOSITY OF SUSP. WATER  =', E8.2, ' SQ.M/SEC', /, 14X, "
        "'BULK DENSITY OF TOP LAYER      =', F7.1, ' KG/CU.M', /, 14X, 'THICKNESS OF TOP LAYER         =', "
        "F7.3, ' METERS', /, 14X, 'DENSITY OF SEDIMENT MINERAL    =', F7.1, ' KG/CU. M', /, 14X, "
        "'DRY WT. OF SED. IN TOP LAYER   =', F7.1, ' KG/SQ.M', /, 14X, 'ERO. RATE CONS. FOR BOT. LAYER =', "
        "F7.5, 'KG./SQ.M/SEC'");
    static const io::Format head(
        "/, 10X, 'LAYER', 10X, 'CRIT. SHEAR', 10X, 'BULK DENSITY', 10X, 'THICKNESS', 10X, 'DRY DENSITY', /, "
        "26X, 'NEWT./SQ.M', 13X, 'KG./CU.M', 13X, 'METERS', 13X, 'KG./CU.M'");
    io::write(lout(), dep, io::Items{s.TAUCD});
    io::write(lout(), bed);
    io::write(lout(), props, io::Items{s.NLAYT, s.RHOW, s.VISCW, s.RHOBT, T, s.RHOSED, s.DWTOP, s.ERMBOT});
    io::write(lout(), head);
}

/// The NLAYT layer lines (each into the slot its layer number names), then the derived dry
/// densities and nominal thicknesses, listed per layer.
void layers() {
    Blksed& s = BLKSED;
    static const io::Format f("8X, I8, 2F8.0");
    for (int32_t i = 1; i <= s.NLAYT; ++i) {
        int32_t L = 0;
        float tau = 0.0f, rho = 0.0f;
        io::read(BLKTIM.IUZQK, f, io::Targets{&L, &tau, &rho});
        verify_index(LAYER_LINE, "LAYER NUMBER", L, 1, MLAYER);
        s.TAUL(L) = tau;
        s.RHOL(L) = rho;
    }
    // Surface erosion of the bottom layer goes with the shear over its critical shear.
    if (!(s.TAUL(s.NLAYT) > 0.0f)) range_stop(LAYER_LINE, "CRITICAL SHEAR OF THE BOTTOM LAYER", s.TAUL(s.NLAYT));
    static const io::Format g("I13, F19.2, F24.2, F20.5, F20.2");
    for (int32_t L = 1; L <= s.NLAYT; ++L) {
        check_bulk_density(LAYER_LINE, s.RHOL(L));
        s.DRYL(L) = dry_density(s.RHOL(L));
        s.THKL(L) = s.DWTOP / s.DRYL(L);
        io::write(lout(), g, io::Items{L, s.TAUL(L), s.RHOL(L), s.THKL(L), s.DRYL(L)});
    }
}

void read_card_direct() {
    static const io::Format f("A8, A72");
    io::read(BLKTIM.IUZQK, f, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(BLKCHR.CARDBUF, 72)});
    name_card_read(BLKCHR.CARDID);
}

/// The WAVED lines up to the first line of another id, over which the file is stepped back.
void wave_data() {
    Blksed& s = BLKSED;
    static const io::Format f("I8, 3F8.0");
    static const io::Format head("'  WIND/WAVE DATA', /, /, '  MAT TYP   WIND SPEED     FETCH    MANN'");
    static const io::Format line("I9, F13.2, F10.1, F8.3");
    bool first = true;
    for (read_card_direct(); BLKCHR.CARDID == "WAVED   "; read_card_direct()) {
        int32_t m = 0;
        float wind = 0.0f, fetch = 0.0f, mann = 0.0f;
        io::read_text(BLKCHR.CARDBUF, f, io::Targets{&m, &wind, &fetch, &mann});
        verify_index(WAVED_LINE, "MATERIAL NUMBER", m, 1, MEL);
        s.WINDM(m) = wind;
        s.FETCHM(m) = fetch;
        s.MANNM(m) = mann;
        if (first) io::write(lout(), head);
        first = false;
        io::write(lout(), line, io::Items{m, wind, fetch, mann});
    }
    io::backspace(BLKTIM.IUZQK);
}

}  // namespace

float dry_density(float bulk) {
    const Blksed& s = BLKSED;
    return (bulk - s.RHOW) * s.RHOSED / (s.RHOSED - s.RHOW);
}

void SPROP() {
    settling_law();
    roughness();
    bed_properties();
    layers();
    wave_data();
}

void VISCOS() {
    const int32_t itemp = BLKCON.ITEMP;
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        if (itemp > 0) {
            const float T = BLKNOD.CONC(itemp, n);
            BLKSND.VISCN(n) = 1.7819e-6f / (1.0002369f + 0.033686638f * T + 0.00022096801f * T * T);
        } else {
            BLKSND.VISCN(n) = 1.0110892e-6f;
        }
    }
}

}  // namespace model
