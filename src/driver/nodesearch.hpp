#pragma once
// Ties polygons and stations to the grid: the node nearest each polygon centroid and each
// station, each station's polygon, and the grid nodes inside each polygon.
//
// XG, YG: [in] coordinates of grid nodes 1..NPGRD (XG[n-1]); `log` is the log channel.

#include <cstdint>
#include <span>

#include "driver/driver_data.hpp"

namespace driver {

/// The first node (lowest number on a tie) nearest to (x, y), and its distance d, of the nodes
/// n that [in] active marks (active[n-1]; every node when it is empty); node 1 and the largest
/// 8-byte real when there are none.
int32_t nearest_node(std::span<const double> XG, std::span<const double> YG, double x, double y, double& d,
                     std::span<const bool> active = {});

/// [out] search.NODEC: for each polygon centroid the nearest node that an active element uses
/// ([in] active, see nearest_node), where the model holds the tracer of the polygon's stations;
/// warning when it is more than 1000 m away.
void centroid_nodes(const Polygons& poly, std::span<const double> XG, std::span<const double> YG,
                    std::span<const bool> active, Search& search, int log);

/// [out] search.NODES: each station's nearest node, warning when more than 1000 m away.
void station_nodes(const Stations& sta, std::span<const double> XG, std::span<const double> YG, Search& search,
                   int log);

/// [out] search.SPOLY: the last polygon that contains each station, else the polygon with the
/// nearest centroid (the first on a tie; 1 without polygons).
void station_polygons(const Polygons& poly, const Stations& sta, Search& search);

/// [out] search.NPTS, IPTS: the grid nodes inside each polygon that an active element uses
/// ([in] active, see nearest_node), in increasing order, with the progress line of every
/// hundredth polygon. A node that no active element uses has no equation in the model, so it
/// carries no tracer to average.
void polygon_nodes(const Polygons& poly, std::span<const double> XG, std::span<const double> YG,
                   std::span<const bool> active, Search& search, int log);

}  // namespace driver
