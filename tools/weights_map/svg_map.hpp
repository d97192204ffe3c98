#pragma once
// The weights map as one SVG text: the grid's element sides, the polygons filled with the
// colour of the station of their largest weight (its opacity that weight), the stations with
// the nodes where the model holds their tracers, a legend and a title.

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_data.hpp"
#include "model/common/geom_mesh.hpp"
#include "weights_map/weights_file.hpp"

namespace weights_map {

/// What the map shows; every reference outlives the call of svg_map.
struct MapInput {
    std::string grid_name;         ///< the grid file's name, for the title
    const model::GeomMesh& mesh;   ///< the grid as read (nodes and elements)
    const driver::Polygons& poly;  ///< the polygon file
    const driver::Stations& sta;   ///< the station file
    std::vector<int32_t> held;     ///< held[s-1]: the grid node where station s's tracer is held
    const WeightsTable& weights;   ///< the weights file, rows of poly, columns of sta
};

/// One colour "#rrggbb" per station, all different for up to 99 stations: hues spread round the
/// circle at three lightnesses, given out in station order so that each station's colour differs
/// most in hue from those of its nearest stations that already have one.
std::vector<std::string> station_colours(const driver::Stations& sta);

/// The station whose weight is largest in polygon row p of [in] t (the first of equal ones).
int32_t governing_station(const WeightsTable& t, int32_t p);

/// The SVG document of the map (UTF-8; a byte of a name that is not UTF-8 shows as "?").
std::string svg_map(const MapInput& in);

}  // namespace weights_map
