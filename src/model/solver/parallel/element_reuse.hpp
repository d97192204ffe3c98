#pragma once
// The results of COEF2's elements in the matrix passes (MODE 1 and 3), kept from one pass to a
// later one, of the same model call or the next: a pass takes an element's results as they are
// when every word they are computed from is the same as when they were computed. At its start
// the pass compares those words, the run's settings and tables, each element's own values and
// those of its nodes, with the ones recorded, as the stored factorisation compares the element
// matrices it follows; nothing is assumed unchanged. On the station-weights road the model's
// calls differ in the held station nodes alone, so the matrix pass of a later call computes
// only the elements at the stations that changed.
//
// The cache covers the passes whose element routines read nothing beyond those words and run
// on the calling thread alone (with worker threads the elements ahead are computed beside the
// assembly, and comparing the words would only lengthen the calling thread's part): the tuned
// bodies, arbitrary constituents with rates the same at every point (no temperature
// constituent, no bed), no sediment and no dispersion along the density gradient. Any other
// pass runs as it is and leaves the cache alone. In builds with assertions (the sanitizer and
// thread-sanitizer builds among them) each reuse also computes the element afresh and ends the
// process when a word differs, so an input the comparison misses fails a test.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/solver/parallel/coef2_lanes.hpp"

namespace model {

class ElementReuse {
public:
    /// Starts a pass of MODE over `order` (COEF2's elements, each once): whether the pass goes
    /// through the cache. It does when the pass is covered; each element's results are then
    /// reusable when they are recorded and none of the words they were computed from changed,
    /// and the recorded words become the current ones (the results of an element whose words
    /// changed are forgotten until the pass records them anew).
    bool begin(int32_t MODE, const std::vector<int32_t>& order);
    /// Whether element N's results in the pass begun are the recorded ones.
    bool reusable(int32_t N) const { return std::size_t(N) < usable_.size() && usable_[std::size_t(N)] != 0; }
    /// The recorded results of element N, reusable, into out (every value coef2_store reads).
    void fetch(int32_t N, Coef2Result& out);
    /// Records the results of element N of the pass begun, computed in it.
    void record(int32_t N, const Coef2Result& r);
    /// Forgets every result and word recorded.
    void forget();
    /// Elements whose results were taken from the cache since the process started.
    uint64_t reused() const { return reused_; }

    /// The words of one table, as recorded: `count` items of `width` words, one item after
    /// another, or one item alone when every item had the same words.
    struct Table {
        std::size_t count = 0;
        std::size_t width = 0;
        bool uniform = false;
        std::vector<uint32_t> data;
    };

private:
    std::vector<uint32_t> key_;        // the run's settings and tables, as recorded
    std::vector<uint32_t> new_key_;    // the run key of the pass begun (kept for its room)
    std::vector<int32_t> order_;       // the elements of the recorded layout, in order
    std::vector<std::size_t> offset_;  // per position in order_, the first word of its results
    std::vector<int32_t> position_;    // per element, its position in order_ (-1: none)
    std::vector<uint32_t> results_;    // the results but the right-hand sides, element after element
    std::vector<int32_t> f_slot_;      // per position, its slot of right-hand sides (-1: none yet)
    std::vector<uint8_t> f_zero_;      // per position, whether its right-hand sides are all +0.0
    std::vector<uint32_t> f_words_;    // the slots of right-hand sides, f_width() words each
    std::size_t f_width() const { return std::size_t(nqg_) * 8; }
    std::vector<uint8_t> valid_;   // per element, whether its results are recorded
    std::vector<uint8_t> usable_;  // per element, whether this pass reuses them
    // The element tables (elements 1 to the largest of order_), the material tables (types 1
    // to LAST_MATERIAL) and the node tables (nodes 1 to last_node_), in a fixed order.
    std::vector<Table> element_tables_;
    std::vector<Table> material_tables_;
    std::vector<Table> node_tables_;
    int32_t last_element_ = 0;  // the largest element of order_
    int32_t last_node_ = 0;     // the largest node the elements of order_ name, as recorded
    // The elements of order_ that name each node: those of node n are
    // node_elements_[node_first_[n] .. node_first_[n + 1]), made from the connectivity recorded.
    std::vector<int32_t> node_first_;
    std::vector<int32_t> node_elements_;
    void record_incidence();
    int32_t mode_ = 0, nqg_ = 0, nqal_ = 0;
#ifndef NDEBUG
    Coef2Result check_;  // an element computed afresh beside its reuse
#endif
    uint64_t reused_ = 0;
};

/// The process's cache of element results (the solver's own lasting state).
extern ElementReuse ELEMENT_REUSE;

/// The active elements of the element pass (COEF2's, in the order `ELORD`), kept from one
/// pass to the next: the order is made from `NE` and `ELORD`, `IMAT` and `NETYP` of elements 1
/// to NE. A pass whose words are the ones recorded takes the recorded order.
class OrderReuse {
public:
    /// Whether the recorded order is that of the blocks now: it is then left in out.
    bool take(std::vector<int32_t>& out) const;
    /// Records `order`, made from the blocks now reading elements 1 to NE alone.
    void record(const std::vector<int32_t>& order);
    /// Forgets the order recorded.
    void forget() { ne_ = -1; }

private:
    int32_t ne_ = -1;                            // NE as recorded (-1: nothing recorded)
    std::vector<int32_t> elord_, imat_, netyp_;  // of elements 1 to NE
    std::vector<int32_t> order_;
};

/// The process's element order kept for reuse (the solver's own lasting state).
extern OrderReuse ORDER_REUSE;

/// The plan areas of the geometry pass's elements (coef2_areas), kept from one pass to the
/// next: an element's area is made from its connectivity `NOP` (its first eight columns, the
/// eighth node-count test among them) and the x and y of the nodes it names, with the shape
/// tables and weights of the process. A pass whose list of elements, connectivity of elements
/// 1 to the largest listed and x and y of nodes 1 to the largest these name are the words
/// recorded takes the recorded areas.
class AreaReuse {
public:
    /// Whether the areas recorded are those of `elements` now.
    bool same(const std::vector<int32_t>& elements) const;
    /// Leaves the recorded areas in `AREA`, `AREA2` and `EVOL`(N, 0) of each element, as
    /// coef2_plan_area does (same held).
    void take() const;
    /// Records the areas of `elements` as coef2_plan_area left them, with their words.
    void record(const std::vector<int32_t>& elements);
    /// Forgets the areas recorded.
    void forget() { *this = AreaReuse{}; }
    /// Passes that took the recorded areas since the process started.
    uint64_t reused() const { return reused_; }
    void count_reuse() { ++reused_; }

private:
    std::vector<int32_t> elements_;
    int32_t last_element_ = 0;     // the largest element listed
    int32_t last_node_ = 0;        // the largest node they name
    std::vector<int32_t> nop_;     // NOP(1..last_element_, j) for j = 1..8, column after column
    std::vector<double> xy_;       // CORD(1..last_node_, 1) then CORD(1..last_node_, 2)
    std::vector<uint32_t> areas_;  // per listed element, its area's word
    uint64_t reused_ = 0;
};

/// The process's plan areas kept for reuse (the solver's own lasting state).
extern AreaReuse AREA_REUSE;

}  // namespace model
