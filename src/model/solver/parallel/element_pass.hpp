#pragma once
// The element routines of one solver pass, in the order `ELORD`: on several threads the
// routines of the elements ahead are computed by the workers while the calling thread stores
// each element's results (its right-hand sides scattered into `R1`) and assembles it in order,
// so every sum is made in the same order as on one thread and gives the same bits. And the
// element pass of the geometry mode, for the layers above the solver: the plan areas of plane
// elements computed side by side on the worker threads.

#include <cstdint>
#include <optional>
#include <vector>

#include "io/workers.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/coef2_lanes.hpp"
#include "model/solver/scatter_rhs.hpp"

namespace model {

/// COEF2 in geometry mode (MODE 0) for each element of `elements` in turn (each a COEF2 element,
/// each once), the areas computed on the worker threads: leaves what those calls leave.
void coef2_areas(const std::vector<int32_t>& elements);

class ElementPass {
public:
    /// The pass of MODE over the active elements of `ELORD` (those before an entry 0, with
    /// `IMAT` > 0), calling `element` for each. The pass is direct when `element` is the element
    /// dispatch and it calls COEF2 for every element (none named twice): it then stores each
    /// element's results itself, and computes ahead on several threads when the constituents'
    /// source terms allow it.
    ElementPass(int32_t MODE, ElementRoutine element);
    ~ElementPass();
    ElementPass(const ElementPass&) = delete;
    ElementPass& operator=(const ElementPass&) = delete;

    /// Leaves what the element routine of element N in MODE leaves (N: the next active element
    /// in the order, each once).
    void call(int32_t N);

    /// The active elements in the order of the pass, when it is direct (empty otherwise).
    const std::vector<int32_t>& order() const { return order_; }
    /// Whether the pass is direct (the right-hand sides may go to another target).
    bool direct() const { return direct_; }
    /// Where a direct pass adds the element right-hand sides from now on (`R1` at first).
    void set_target(const RhsTarget& t) { target_ = t; }

private:
    // The element routine of element N of the order on the calling thread, its results taken
    // from the cache or given to it when the pass goes through it.
    void compute_here(int32_t N);

    int32_t mode_;
    ElementRoutine element_;
    bool direct_ = false;
    bool ahead_ = false;
    bool reuse_ = false;  // the pass takes and gives results through ELEMENT_REUSE
    Coef2Result result_;  // an element's results on the calling thread
    RhsTarget target_;
    std::vector<int32_t> order_;  // the active elements
    std::size_t next_ = 0;        // position in order_ of the next call
    // The pass's mark for the source terms of its elements, ended after the elements ahead.
    Coef2Pass sources_;
    // The elements ahead on the workers until the pass has used them; a pass that stops (or
    // strays from the order) drops those it did not use. Last: its pieces read order_.
    std::optional<io::WorkerPool::Batch> batch_;
};

}  // namespace model
