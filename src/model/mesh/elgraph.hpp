#pragma once
// Element reordering, shared pieces: the integer work space in the solver's buffer, the graph
// of the equations that share an element, and rooted level structures of that graph.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "model/common/param.hpp"

namespace model::reorder {

/// Words of work space the reordering may use, as many as the solver's equation buffer holds.
inline constexpr int64_t NBS = int64_t(MBUFSZ);

/// Integer work space taken like a stack from the low end, with a second stack from the high
/// end for short-lived arrays. Running out ends the run with the in-core storage message.
/// Words are handed out uninitialised.
class Workspace {
public:
    /// NBS words of its own. (Not the solver's buffer: the solver keeps its factorisation
    /// there from one model run to the next, to use it again.)
    Workspace();
    /// Over `words` words at `base` (tests).
    Workspace(int32_t* base, std::size_t words);
    int32_t* take(std::size_t n);      ///< n words from the low end
    int32_t* take_top(std::size_t n);  ///< n words from the high end
    /// Position of the high end, to give back later all that take_top hands out after it.
    std::size_t top() const { return high_; }
    void release_top(std::size_t top) { high_ = top; }
    std::size_t free_words() const { return high_ - low_; }

private:
    std::unique_ptr<int32_t[]> own_;
    int32_t* base_;
    std::size_t low_ = 0;
    std::size_t high_;
};

/// Writes the in-core storage message to the console and ends the run (status 1).
[[noreturn]] void incore_stop();

/// Vertices of element e in node order, repeats included: NBC(NOP(e, j)) for j = 1..NCORN(e)
/// where positive; none for an inactive element (its node count, which the run-control input
/// completes, adds nothing to the graph, and its node numbers are not checked).
/// [out] v (at most MEU entries); returns their count.
int element_vertices(int32_t e, int32_t* v);

/// Adjacency of the vertices 1..n: two different vertices are neighbours when they occur in
/// one element's vertex list. Neighbours of v, without repeats, in the order of their first
/// occurrence (elements in ascending number, nodes in node order): adj[xadj[v] .. xadj[v+1]-1].
struct Graph {
    int32_t n = 0;
    const int32_t* xadj = nullptr;  ///< start of each list, 1..n+1 (0-based positions in adj)
    const int32_t* adj = nullptr;
    int32_t degree(int32_t v) const { return xadj[v + 1] - xadj[v]; }
    const int32_t* begin(int32_t v) const { return adj + xadj[v]; }
    const int32_t* end(int32_t v) const { return adj + xadj[v + 1]; }
};

/// Builds the graph of the vertices 1..nszf from the elements 1..ne (NBC, NOP, NCORN).
/// The lists stay in `ws`; the element incidence used to build them is given back.
Graph build_graph(Workspace& ws, int32_t nszf, int32_t ne);

/// Rooted level structures: breadth-first levels from a root (the root alone is level 1).
class Levels {
public:
    Levels(Workspace& ws, const Graph& g);
    /// Builds the structure of `root`. Gives up (returns false) as soon as a level is wider
    /// than `max_width` or the sum of the squared level widths reaches `sum_limit`.
    bool build(int32_t root, int32_t max_width = std::numeric_limits<int32_t>::max(),
               int64_t sum_limit = std::numeric_limits<int64_t>::max());
    int32_t depth() const { return depth_; }            ///< number of levels
    int32_t width() const { return width_; }            ///< vertices of the widest level
    int64_t sum_squares() const { return sumsq_; }      ///< sum of the squared level widths
    int32_t size() const { return count_; }             ///< vertices reached
    const int32_t* vertices() const { return order_; }  ///< the vertices, level by level
    /// Vertices of level l (1..depth): vertices()[level_start(l) .. level_start(l + 1) - 1].
    int32_t level_start(int32_t l) const { return start_[l]; }

private:
    const Graph& g_;
    int32_t* order_;
    int32_t* start_;
    int32_t* seen_;  // generation stamp of the last build that reached the vertex
    int32_t stamp_ = 0;
    int32_t depth_ = 0, width_ = 0, count_ = 0;
    int64_t sumsq_ = 0;
};

/// Sorts list[0..n) stably by increasing degree (the order of an insertion sort), using a
/// counting sort in `ws`.
void sort_by_degree(const Graph& g, Workspace& ws, int32_t* list, int32_t n);

}  // namespace model::reorder
