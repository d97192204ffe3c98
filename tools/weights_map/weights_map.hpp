#pragma once
// The weights map tool's run: the run's input file names the grid, station, polygon and weights
// files; each is read with the program's own reader, the weights file is checked against the
// others, and the map is written whole to a temporary file and renamed into place.

#include <string_view>

namespace weights_map {

/// Draws the map of the run whose input file is `input` into the SVG file `svg_file`. Ends by
/// io::Stop: status 0 when the map is written; 1 with the driver's error report when a file is
/// missing or refused (a weights file of another run) or the map cannot be written, the map
/// then not written and an earlier one kept.
[[noreturn]] void run(std::string_view input, std::string_view svg_file);

}  // namespace weights_map
