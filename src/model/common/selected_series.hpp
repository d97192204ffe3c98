#pragma once
// The selected-node series of the printed listing (SP cards): the values PRTRES keeps at each
// due time of a model call and writes as summaries at its last step. Every model call keeps a
// series of its own (reset_selected_series).

#include <array>
#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// Capacity of the selected-node series: at most 1500 times, and at most 26000 stored
/// concentrations over all selected entries. Times beyond it are not kept (the listing says so
/// once).
inline constexpr int PRTRES_MAX_TIMES = 1500;
inline constexpr int PRTRES_MAX_VALUES = 26000;

/// Per stored time t (0-based) the clock, the velocities and depth of the first selected node
/// and the masses; per time and selected entry the concentration followed there.
struct SelectedSeries {
    int32_t times = 0;                            ///< times stored
    bool full_noted = false;                      ///< the listing has said that the series is full
    std::array<float, PRTRES_MAX_TIMES> day{};    ///< DAYOFY at each time
    std::array<float, PRTRES_MAX_TIMES> hour{};   ///< the hour printed at each time
    std::array<float, PRTRES_MAX_TIMES> u{};      ///< x velocity of the first selected node, m/s
    std::array<float, PRTRES_MAX_TIMES> v{};      ///< y velocity of the first selected node, m/s
    std::array<float, PRTRES_MAX_TIMES> w{};      ///< z velocity of the first selected node, m/s
    std::array<float, PRTRES_MAX_TIMES> depth{};  ///< depth of the first selected node, m
    Array2<float, MQL, PRTRES_MAX_TIMES> mass;    ///< (constituent, time 1-based): total mass EMTOT
    /// Time after time, the entries of one time together: the concentration of entry i at
    /// time t is conc[t * entries + i - 1].
    std::array<float, PRTRES_MAX_VALUES> conc{};
};

extern SelectedSeries SELECTED_SERIES;

}  // namespace model
