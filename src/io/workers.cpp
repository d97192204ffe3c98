#include "io/workers.hpp"

#include "io/platform.hpp"

#include <algorithm>

namespace io {

WorkerPool::WorkerPool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token st) { serve(st); });
}

WorkerPool::~WorkerPool() {
    for (auto& t : threads_) t.request_stop();
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
    threads_.clear();  // joins
}

void WorkerPool::start(int32_t count, std::function<void(int32_t)> piece, int32_t limit) {
    std::lock_guard lock(mutex_);
    piece_ = std::move(piece);
    count_ = count;
    limit_ = limit < 0 ? count : std::min(limit, count);
    next_ = 0;
    finished_ = 0;
    ran_.assign(std::size_t(std::max<int32_t>(count, 0)), 0);
    csr_ = floating_point_control();
    if (!threads_.empty()) wake_.notify_all();
}

void WorkerPool::allow(int32_t limit) {
    std::lock_guard lock(mutex_);
    limit = std::min(limit, count_);
    if (limit <= limit_) return;
    // Wake one worker per piece that may be taken now, not all of them for every piece.
    const int32_t fresh = limit - std::max(limit_, next_);
    limit_ = limit;
    if (fresh <= 0 || threads_.empty()) return;
    if (fresh >= workers()) {
        wake_.notify_all();
    } else {
        for (int32_t i = 0; i < fresh; ++i) wake_.notify_one();
    }
}

int32_t WorkerPool::run_next(std::unique_lock<std::mutex>& lock) {
    const int32_t i = next_++;
    lock.unlock();
    piece_(i);
    lock.lock();
    ran_[std::size_t(i)] = 1;
    ++finished_;
    return i;
}

void WorkerPool::run_own(std::unique_lock<std::mutex>& lock, int32_t upto) {
    while (next_ <= upto && next_ < count_) run_next(lock);
}

void WorkerPool::wait_for(int32_t p) {
    std::unique_lock lock(mutex_);
    run_own(lock, p);
    // While a worker runs piece p, the caller runs pieces after it that it may take rather than
    // sleep (it would be woken at once again for the next piece).
    while (ran_[std::size_t(p)] == 0 && next_ < limit_) run_own(lock, next_);
    awaited_ = p;
    done_.wait(lock, [&] { return ran_[std::size_t(p)] != 0; });
    awaited_ = -1;
}

void WorkerPool::wait() {
    std::unique_lock lock(mutex_);
    run_own(lock, count_ - 1);
    end_batch(lock);
}

void WorkerPool::cancel() {
    std::unique_lock lock(mutex_);
    count_ = next_;
    limit_ = std::min(limit_, count_);
    end_batch(lock);
}

void WorkerPool::end_batch(std::unique_lock<std::mutex>& lock) {
    awaited_ = count_;
    done_.wait(lock, [this] { return finished_ == count_; });
    awaited_ = -1;
    piece_ = nullptr;
}

void WorkerPool::serve(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop.stop_requested() || next_ < limit_; });
        if (stop.stop_requested()) return;
        set_floating_point_control(csr_);
        while (next_ < limit_) {
            const int32_t i = run_next(lock);
            // The caller sleeps only for one piece, or for the end of the batch.
            if (i == awaited_ || (awaited_ == count_ && finished_ == count_)) done_.notify_all();
        }
    }
}

}  // namespace io
