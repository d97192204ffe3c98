#include "model/mesh/startnd.hpp"

#include <algorithm>
#include <limits>

namespace model {

namespace {

using reorder::Graph;
using reorder::Levels;
using reorder::Workspace;

constexpr int32_t MAX_CANDIDATE_DEGREE = 20;

// Copies the deepest level of the structure in lv to list; returns its size.
int32_t deepest_level(const Levels& lv, int32_t* list) {
    const int32_t* v = lv.vertices();
    int32_t n = 0;
    for (int32_t i = lv.level_start(lv.depth()); i < lv.level_start(lv.depth() + 1); ++i) list[n++] = v[i];
    return n;
}

// The end and start of a pseudo-diameter. Each sweep tries the vertices of the deepest level
// of the current root's structure; a candidate narrower than every earlier one of the sweep and
// deeper than the root makes the next sweep start from its own structure.
int32_t pseudo_diameter(const Graph& g, Levels& lv, Workspace& ws, int32_t s0, int32_t cand[2]) {
    lv.build(s0);
    int32_t e = s0, s = s0;
    int32_t W = lv.width(), D = lv.depth();
    int64_t Q = lv.sum_squares();
    int32_t depth = D;
    const std::size_t top = ws.top();
    int32_t* list = ws.take_top(std::size_t(g.n));
    while (true) {
        const int32_t n = deepest_level(lv, list);
        reorder::sort_by_degree(g, ws, list, n);
        int32_t narrowest = std::numeric_limits<int32_t>::max();
        int32_t root = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t c = list[i];
            lv.build(c);
            const int32_t wc = lv.width(), dc = lv.depth();
            if (wc < W && dc >= D) {
                e = c;
                W = wc;
                D = dc;
            }
            if (lv.sum_squares() < Q) {
                s = c;
                Q = lv.sum_squares();
            }
            if (wc < narrowest && dc > depth) {
                depth = dc;
                root = c;
            }
            narrowest = std::min(narrowest, wc);
        }
        if (root == 0) break;
        lv.build(root);
    }
    ws.release_top(top);
    cand[0] = e;
    if (s == e) return 1;
    cand[1] = s;
    return 2;
}

// The vertices of s0's structure with at most 20 neighbours, from the deepest level up,
// sorted by degree. lv must hold s0's structure.
int32_t low_degree_candidates(const Graph& g, const Levels& lv, Workspace& ws, int32_t* list) {
    int32_t n = 0;
    for (int32_t l = lv.depth(); l >= 1; --l) {
        for (int32_t i = lv.level_start(l); i < lv.level_start(l + 1); ++i) {
            const int32_t v = lv.vertices()[i];
            if (g.degree(v) <= MAX_CANDIDATE_DEGREE) list[n++] = v;
        }
    }
    reorder::sort_by_degree(g, ws, list, n);
    return n;
}

// A structure abandoned early cannot beat the best: its square sum already reached the best
// one's, or one of its levels is wider than the best width.
int32_t smallest_square_sum(const Graph& g, Levels& lv, Workspace& ws, int32_t s0) {
    lv.build(s0);
    int64_t Q = lv.sum_squares();
    int32_t best = s0;
    const std::size_t top = ws.top();
    int32_t* list = ws.take_top(std::size_t(g.n));
    const int32_t n = low_degree_candidates(g, lv, ws, list);
    for (int32_t i = 0; i < n; ++i) {
        if (!lv.build(list[i], std::numeric_limits<int32_t>::max(), Q)) continue;
        best = list[i];
        Q = lv.sum_squares();
    }
    ws.release_top(top);
    return best;
}

int32_t narrowest_structure(const Graph& g, Levels& lv, Workspace& ws, int32_t s0) {
    lv.build(s0);
    int32_t W = lv.width(), D = lv.depth();
    int32_t best = s0;
    const std::size_t top = ws.top();
    int32_t* list = ws.take_top(std::size_t(g.n));
    const int32_t n = low_degree_candidates(g, lv, ws, list);
    for (int32_t i = 0; i < n; ++i) {
        if (!lv.build(list[i], W)) continue;
        if (lv.width() < W || lv.depth() > D) {
            best = list[i];
            W = lv.width();
            D = lv.depth();
        }
    }
    ws.release_top(top);
    return best;
}

}  // namespace

int32_t STARTND(const Graph& g, Levels& lv, Workspace& ws, int32_t method, int32_t s0, int32_t cand[2]) {
    if (method < 2) return pseudo_diameter(g, lv, ws, s0, cand);
    cand[0] = method == 3 ? smallest_square_sum(g, lv, ws, s0) : narrowest_structure(g, lv, ws, s0);
    return 1;
}

}  // namespace model
