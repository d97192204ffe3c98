#pragma once
// Start vertices of the profile-reducing numbering, one component at a time.

#include <cstdint>

#include "model/mesh/elgraph.hpp"

namespace model {

/// Start vertices for the component of s0, the unnumbered vertex of smallest degree (lowest
/// number among equals). By `method` (the magnitude of the reordering option):
/// - below 2: a pseudo-diameter search: returns its end vertex and then its start vertex
///   (the structure of smallest square sum), or one vertex when they are the same;
/// - 3: the vertex with at most 20 neighbours whose level structure has the smallest sum of
///   squared level widths (strictly below that of s0, else s0);
/// - 2 or above 3: the vertex with at most 20 neighbours whose level structure is narrowest
///   (strictly, or equally wide and deeper; s0's structure the first best).
/// [out] cand: the start vertices; returns their count (1 or 2). `lv` is overwritten.
int32_t STARTND(const reorder::Graph& g, reorder::Levels& lv, reorder::Workspace& ws, int32_t method, int32_t s0,
                int32_t cand[2]);

}  // namespace model
