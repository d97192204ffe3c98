#pragma once
// Profile-reducing numbering of the equations (the vertices of the element graph): priority
// driven, tried from each start vertex with twelve pairs of weights, the numbering with the
// smallest profile measure kept.

#include <cstdint>

#include "model/mesh/elgraph.hpp"

namespace model::reorder {

/// Weights of the distance from the start (W1) and of the vertex's degree (W2).
struct WeightPair {
    int32_t W1, W2;
};
inline constexpr WeightPair WEIGHT_PAIRS[12] = {{0, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1},
                                                {2, 3}, {3, 1}, {3, 2}, {3, 4}, {4, 1}, {4, 3}};

/// Measures above every numbering that counts (the best so far before the first).
inline constexpr int64_t MEASURE_BOUND = 268435456;

/// The priority-driven numbering of one component.
class Numbering {
public:
    Numbering(Workspace& ws, const Graph& g);
    /// Numbers the component comp[0..n) from its vertex s: every vertex of the component gets
    /// one of the numbers first, first + 1, ... in [out] num. [in] dist: each vertex's
    /// distance from s (number of edges).
    void number(int32_t s, const int32_t* comp, int32_t n, const int32_t* dist, WeightPair w, int32_t first,
                int32_t* num);

private:
    const Graph& g_;
    int32_t* prio_;
    int32_t* status_;
    int32_t* queue_;
    int32_t* qprio_;
    int32_t* at_;
};

/// Profile measure of a numbering of the component comp[0..n): n plus, over its vertices, the
/// difference between the largest and the smallest number among each vertex's neighbours.
int64_t profile_measure(const Graph& g, const int32_t* comp, int32_t n, const int32_t* num);

/// Numbers all vertices 1..g.n, component by component, each from the start vertices STARTND
/// gives by `method` and with every weight pair, keeping the numbering of smallest measure
/// (the earlier of equals). [out] newnum(1..g.n): a permutation of 1..g.n.
void number_vertices(const Graph& g, Workspace& ws, int32_t method, int32_t* newnum);

}  // namespace model::reorder
