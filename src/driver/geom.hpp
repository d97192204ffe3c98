#pragma once
// The driver's grid data block `geom`: the node coordinates of the grid file and which nodes
// its active elements use, read by read_geom. The model keeps its own mesh data; nothing here
// is shared with it.

#include <cstdint>
#include <span>

#include "model/common/arrays.hpp"

namespace driver {

inline constexpr int32_t MNDG = 120000;  ///< largest grid the driver reads: nodes
inline constexpr int32_t MELG = 50000;   ///< and elements

struct Geom {
    int32_t NPGRD = 0;                     ///< grid nodes read (0 before any read)
    model::Array2<double, MNDG, 2> GCORD;  ///< x (column 1), y (column 2) of node n
    /// Whether an active element (material code above 0) uses node n: only such a node can
    /// hold a tracer that the model carries.
    model::Array1<bool, MNDG> active_node;
};
extern Geom geom;

/// The x and y of grid nodes 1..geom.NPGRD as read (element n-1 is node n): the one copy of the
/// grid's coordinates, seen by the node searches.
inline std::span<const double> grid_x() { return {geom.GCORD.column(1), std::size_t(geom.NPGRD > 0 ? geom.NPGRD : 0)}; }
inline std::span<const double> grid_y() { return {geom.GCORD.column(2), std::size_t(geom.NPGRD > 0 ? geom.NPGRD : 0)}; }
/// Whether grid nodes 1..geom.NPGRD are used by an active element (element n-1 is node n).
inline std::span<const bool> grid_active() {
    return {geom.active_node.data(), std::size_t(geom.NPGRD > 0 ? geom.NPGRD : 0)};
}

}  // namespace driver
