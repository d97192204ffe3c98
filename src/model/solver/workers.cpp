/*
 * Runs batches of numbered pieces on a fixed set of threads. start publishes a batch under the
 * mutex, the workers claim indices from the shared counter, and wait blocks until the finished
 * count reaches the batch size.
 */
#include "model/solver/workers.hpp"

#include <xmmintrin.h>

#include <memory>

#include "model/solver/tuned.hpp"

namespace model {

WorkerPool& WorkerPool::instance() {
    static std::unique_ptr<WorkerPool> pool;
    const int workers = tuned::threads() - 1;
    if (!pool || pool->workers() != workers) {
        // Joins the old workers before the new ones are created.
        pool.reset();
        pool = std::make_unique<WorkerPool>(workers);
    }
    return *pool;
}

WorkerPool::WorkerPool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token st) { serve(st); });
}

WorkerPool::~WorkerPool() {
    for (auto& t : threads_) t.request_stop();
    {
        // A worker between its stop check and its sleep holds the mutex; taking it here keeps the
        // notification from being missed.
        std::lock_guard lock(mutex_);
    }
    wake_.notify_all();
    threads_.clear();  // joins
}

void WorkerPool::start(int32_t count, std::function<void(int32_t)> piece) {
    if (threads_.empty()) {
        for (int32_t i = 0; i < count; ++i) piece(i);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        piece_ = std::move(piece);
        count_ = count;
        next_ = 0;
        finished_ = 0;
        csr_ = _mm_getcsr();
        ++batch_;
    }
    wake_.notify_all();
}

void WorkerPool::wait() {
    if (threads_.empty()) return;
    std::unique_lock lock(mutex_);
    // An empty batch passes at once, since both counts are 0.
    done_.wait(lock, [this] { return finished_ == count_; });
    piece_ = nullptr;
}

void WorkerPool::serve(std::stop_token stop) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop.stop_requested() || (batch_ != seen && next_ < count_); });
        if (stop.stop_requested()) return;
        seen = batch_;
        _mm_setcsr(csr_);
        while (next_ < count_) {
            const int32_t i = next_++;
            lock.unlock();
            // Runs unlocked so that pieces overlap; piece_ must therefore stay unchanged until the
            // batch has finished.
            piece_(i);
            lock.lock();
            if (++finished_ == count_) done_.notify_all();
        }
    }
}

}  // namespace model
