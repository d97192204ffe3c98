#include "model/solver/elempass.hpp"

#include <algorithm>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/front.hpp"
#include "model/solver/tuned.hpp"
#include "model/solver/workers.hpp"

namespace model {

namespace {

constexpr std::size_t WINDOW = 2048;  // elements computed ahead at once
constexpr int32_t PIECE = 64;         // elements a worker takes at once

}  // namespace

ElementPass::ElementPass(int32_t MODE) : mode_(MODE) {
    if (MODE == 0 || solver_element_hook != nullptr || tuned::threads() < 2 || !coef2_may_run_apart()) return;
    // An element named twice would read what its first call stores: such an order runs as it is.
    std::vector<bool> seen(std::size_t(std::max<int32_t>(BLK1.NE, 0)) + 1, false);
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (N < 0 || N > BLK1.NE || seen[std::size_t(N)]) return;
        seen[std::size_t(N)] = true;
        order_.push_back(N);
    }
    if (order_.empty()) return;
    ahead_ = true;
    coef2_prepare();
    for (auto& w : window_) {
        w.out.resize(std::min(WINDOW, order_.size()));
        w.apart.resize(w.out.size());
    }
    start_window(0);
}

ElementPass::~ElementPass() {
    // A stop in the middle of the pass leaves the workers of the window running: wait for them.
    if (running_) WorkerPool::instance().wait();
}

void ElementPass::start_window(std::size_t w) {
    const std::size_t first = w * WINDOW;
    if (first >= order_.size()) return;
    const std::size_t count = std::min(WINDOW, order_.size() - first);
    Window& win = window_[w % 2];
    const int32_t mode = mode_;
    const int32_t* elements = order_.data() + first;
    const int32_t pieces = int32_t((count + PIECE - 1) / PIECE);
    WorkerPool::instance().start(pieces, [&win, elements, count, mode](int32_t p) {
        const std::size_t lo = std::size_t(p) * PIECE;
        const std::size_t hi = std::min(count, lo + PIECE);
        for (std::size_t i = lo; i < hi; ++i) {
            const int32_t N = elements[i];
            win.apart[i] = is_coef2_element(N);
            if (win.apart[i]) coef2_compute(N, mode, win.out[i], true);
        }
    });
    running_ = true;
    started_ = w + 1;
}

void ElementPass::call(int32_t N) {
    if (!ahead_ || next_ >= order_.size() || order_[next_] != N) {
        // Elements outside the computed order (a caller that strays from it) are called as such.
        int32_t n = N, mode = mode_;
        solver_element(n, mode);
        return;
    }
    const std::size_t w = next_ / WINDOW;
    const std::size_t i = next_ % WINDOW;
    if (i == 0) {
        // The window of this element is ready once its batch is done; the next one starts.
        WorkerPool::instance().wait();
        running_ = false;
        start_window(w + 1);
    }
    ++next_;
    const Window& win = window_[w % 2];
    if (win.apart[i] && !win.out[i].stops) {
        coef2_store(N, win.out[i]);
        return;
    }
    int32_t n = N, mode = mode_;
    solver_element(n, mode);
}

}  // namespace model
