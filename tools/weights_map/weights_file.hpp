#pragma once
// The weights file read back: the table that the station-weights program wrote for a run,
// checked against the run's station and polygon files before anything is drawn from it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "driver/driver_data.hpp"

namespace weights_map {

/// One weights file's table: W(p, s), p = 1..NPOLY polygons, s = 1..NSTA stations, and the grid
/// nodes each polygon averaged.
struct WeightsTable {
    driver::Table<double> W;
    std::vector<int32_t> NPTS;  ///< NPTS[p-1]
};

/// Whether polygon row p of [in] t is the row of a polygon no station reaches (every weight
/// -9.99).
bool unreached(const WeightsTable& t, int32_t p);

/// Reads the weights file WTF into [out] table. The file must belong to the run: its header
/// must name the stations of [in] sta in their order, as the program writes them (each cut to
/// its 8 columns, so names that differ only beyond them cannot be told apart), its first table must hold one row per polygon of [in] poly, numbered 1, 2, ..., each
/// row weights from 0 to 1 that sum to 1 (or -9.99 throughout), and its second table must
/// repeat the first. Anything else is refused with the driver's error report on the console
/// and the log channel `log`, naming the file, the line and what differs; STAF and POLYF name
/// the station and polygon files in those messages.
void read_weights_file(std::string_view WTF, const driver::Stations& sta, std::string_view STAF,
                       const driver::Polygons& poly, std::string_view POLYF, WeightsTable& table, int log);

}  // namespace weights_map
