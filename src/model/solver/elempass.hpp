#pragma once
// The element routines of one solver pass, in the order `ELORD`: on several threads the
// routines of the elements ahead are computed by the workers while the calling thread stores
// each element's results (its right-hand sides scattered into `R1`) and assembles it in order,
// so every sum is made in the same order as on one thread and gives the same bits.

#include <cstdint>
#include <vector>

#include "model/solver/coef2.hpp"

namespace model {

class ElementPass {
public:
    /// The pass of MODE over the active elements of `ELORD` (those before an entry 0, with
    /// `IMAT` > 0). Computes ahead only where that is the same as calling the routines in order:
    /// several threads, no test hook, every element's routine COEF2 and its constituents fit.
    explicit ElementPass(int32_t MODE);
    ~ElementPass();
    ElementPass(const ElementPass&) = delete;
    ElementPass& operator=(const ElementPass&) = delete;

    /// Leaves what the element routine of element N in MODE leaves (N: the next active element
    /// in the order, each once).
    void call(int32_t N);

private:
    struct Window {
        std::vector<Coef2Result> out;
        std::vector<uint8_t> apart;   // computed by a worker
    };
    void start_window(std::size_t w);

    int32_t mode_;
    bool ahead_ = false;
    std::vector<int32_t> order_;      // the active elements
    std::size_t next_ = 0;            // position in order_ of the next call
    std::size_t started_ = 0;         // windows started
    bool running_ = false;            // a window is being computed
    Window window_[2];
};

}  // namespace model
