#pragma once
// Point source and sink terms of every constituent at one point of one element.

#include <bit>
#include <cmath>
#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/param.hpp"

namespace model {

/// Point concentrations and settling velocities as the element routines hand them over
/// (constituent 1..20).
using PointValues = Array1<float, MQL>;

/// Sources, rates and settling velocities at one point of element N.
/// [in] C(1..NQAL): concentrations at the point; [in] CB(1..NQAL): bed concentrations at the
/// point; U, V velocity (m/s); H depth (m); [out] WS(1..NQAL): settling velocity (m/s).
/// Leaves per constituent `SRC`(k) (zero-order source) and `DKR`(k) (first-order rate, 1/s,
/// negative for a loss). MODE 1: bed mode of the bed update; any other value takes the element's
/// place in the water column from `NETYP`(N).
void WQSRC(const PointValues& C, const PointValues& CB, float U, float V, float H, int32_t N, PointValues& WS,
           int32_t MODE);

/// The rates of an arbitrary constituent at the points of one element outside bed mode, with
/// the temperature factors of the point; without a temperature constituent (every factor 1)
/// they are the same at every point of the element.
struct ArbRates {
    int32_t ncpl = 0;    ///< couplings to other constituents, in coupling order
    int32_t j[6] = {};   ///< their slots
    float rate[6] = {};  ///< their growth rates
    float G = 0.0f;      ///< first-order growth: the last coupling of the constituent to itself
    float r1 = 0.0f;     ///< settling rate (b 2, 4: the settling velocity; b 3: divided by H)
    float ts = 1.0f;     ///< temperature factor of the settling rate
    float r2 = 0.0f;     ///< benthic source with its temperature factor (b 2 a flux; b 3 divided by H)
    bool bed = false;    ///< b 3 with a bed: exchange BEDDIF / H with the bed concentration
    float beddif = 0.0f;
};
/// What WQSRC does at the points of one element: the position code, the material number and,
/// per constituent with terms in list order, its branch (and the rates of an arbitrary
/// constituent when they are the same at every point).
struct WqsrcElement {
    enum Kind : int32_t { ARB_RATES, ARB, TEMP, OTHER };
    int32_t nqal = 0;
    int32_t b = 0;
    int32_t m = 0;
    int32_t N = 0;
    int32_t count = 0;
    bool uses_cb = false;  ///< whether any term reads the bed concentrations CB
    /// Whether wqsrc_point leaves the same words at every point of the element where
    /// same_sources_at holds, whatever C, CB, U and V: every term is an arbitrary constituent's
    /// with rates fixed for the element, its couplings to other constituents of rate 0 (each
    /// adds a zero to a sum that starts at +0, which stays +0 while their values are finite),
    /// and at position 3 with no settling, no benthic source and no bed (each divided by H).
    bool same_at_points = false;
    uint32_t finite_c = 0;  ///< bit k - 1: constituent k whose point value must be finite for it
    struct Term {
        int32_t k;
        Kind kind;
        int32_t n;  ///< ARB: the number among the arbitrary constituents; OTHER: the type
    } term[MQL];
    ArbRates arb[MQL];
};

/// WQSRC in two steps for a routine that calls it at every point of one element:
/// wqsrc_element(N, MODE, e) takes what is the same at all points of element N, then
/// wqsrc_point(e, C, CB, U, V, H, WS) leaves exactly what WQSRC(C, CB, U, V, H, N, WS, MODE)
/// leaves, as long as only the arguments, SETV and SEDSRC change in between.
void wqsrc_element(int32_t N, int32_t MODE, WqsrcElement& e);

/// Whether two element parts give wqsrc_point the same terms, their element numbers aside.
bool same_element_terms(const WqsrcElement& a, const WqsrcElement& b);

/// Whether wqsrc_point(e, C, ...) at a point of depth H leaves the words it leaves at any other
/// point of the element where this holds: `same_at_points`, H at least 0.001 (not NaN) and the
/// values of the coupled constituents finite.
inline bool same_sources_at(const WqsrcElement& e, const PointValues& C, float H) {
    if (!e.same_at_points || !(H >= 0.001f)) return false;
    for (uint32_t m = e.finite_c; m != 0; m &= m - 1)
        if (!std::isfinite(C(std::countr_zero(m) + 1))) return false;
    return true;
}

void wqsrc_point(const WqsrcElement& e, const PointValues& C, const PointValues& CB, float U, float V, float H,
                 PointValues& WS);

/// Whether the source terms of the current constituents keep to the point values of the thread
/// that calls them, so that the element routines of a pass may run on worker threads: not with
/// sand or cohesive sediment (`ISAND`, `ISSED`: the point values reach them through `SETV` and
/// `SEDSRC`), nor with a constituent of type 10 or above (algae, heat and the later types), whose terms
/// are not known to.
bool sources_stay_on_thread();

/// Routine with an empty body; nothing calls it.
void NULSRC();

/// Position code of an element type `NETYP` in the water column: 1 surface face, 2 bed face,
/// 3 the whole column (depth- or section-averaged), 4 inside the column, 0 no terms.
int32_t position_code(int32_t netyp);

/// Temperature factor of the rates at one point: theta^(T - 20) with T = C(`ITEMP`), the
/// point's temperature, when a temperature constituent exists, else 1 whatever theta is.
/// Inline: the kinetics take it for every rate at every point.
struct TemperatureFactor {
    bool on = false;
    float T = 20.0f;
    static TemperatureFactor at(const PointValues& C) {
        const int32_t it = BLKCON.ITEMP;
        return it > 0 ? TemperatureFactor{true, C(it)} : TemperatureFactor{};
    }
    float operator()(float theta) const { return on ? std::pow(theta, T - 20.0f) : 1.0f; }
};

/// What a kinetics branch needs of the point: the arguments of WQSRC, the material number m
/// (`IMAT`(N) mod 100), the position code b (5 in bed mode) and the point's temperature factor.
struct SrcPoint {
    const PointValues& C;
    const PointValues& CB;
    float U;
    float V;
    float H;
    int32_t N;
    int32_t m;
    int32_t b;
    PointValues& WS;
    TemperatureFactor f;
};

}  // namespace model
