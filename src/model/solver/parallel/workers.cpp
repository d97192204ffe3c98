/*
 * Runs the numbered pieces of a batch on worker threads and on the caller, sharing counters under
 * one mutex that is released while a piece runs. After start(), the workers in serve() and the
 * caller in run_own() both take pieces from next_, and wait() or cancel() must end the batch
 * before another starts. Relay builds on this: its job is a one-piece batch on the companion pool,
 * fed by an atomic count that also carries the closing flag.
 */
#include "model/solver/parallel/workers.hpp"

#include <xmmintrin.h>

#include <algorithm>
#include <memory>

#include "model/solver/parallel/tuned.hpp"

namespace model {

WorkerPool& WorkerPool::instance() {
    static std::unique_ptr<WorkerPool> pool;
    const int workers = tuned::threads() - 1;
    if (!pool || pool->workers() != workers) {
        // Destroying the old pool joins its threads before the new ones start.
        pool.reset();
        pool = std::make_unique<WorkerPool>(workers);
    }
    return *pool;
}

WorkerPool& WorkerPool::companion() {
    static std::unique_ptr<WorkerPool> pool;
    const int workers = tuned::threads() > 1 ? 1 : 0;
    if (!pool || pool->workers() != workers) {
        pool.reset();
        pool = std::make_unique<WorkerPool>(workers);
    }
    return *pool;
}

WorkerPool::WorkerPool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token st) { serve(st); });
}

WorkerPool::~WorkerPool() {
    // Taking the mutex after these requests ensures that a worker has either yet to test the stop
    // or is already asleep; otherwise the notification could fall between its test and its sleep
    // and be lost.
    for (auto& t : threads_) t.request_stop();
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
    threads_.clear();  // joins
}

void WorkerPool::start(int32_t count, std::function<void(int32_t)> piece, int32_t limit) {
    std::lock_guard lock(mutex_);
    piece_ = std::move(piece);
    count_ = count;
    // Kept at or below count, so the workers need to test only next_ against limit_.
    limit_ = limit < 0 ? count : std::min(limit, count);
    next_ = 0;
    finished_ = 0;
    ran_.assign(std::size_t(std::max<int32_t>(count, 0)), 0);
    csr_ = _mm_getcsr();
    if (!threads_.empty()) wake_.notify_all();
}

void WorkerPool::allow(int32_t limit) {
    std::lock_guard lock(mutex_);
    limit = std::min(limit, count_);
    if (limit <= limit_) return;
    // Wake one worker per piece that may be taken now, not all of them for every piece.
    const int32_t fresh = limit - std::max(limit_, next_);
    limit_ = limit;
    // The caller may have passed the old limit itself: with limit_ 4, next_ 6 and a new limit of
    // 8, two pieces are fresh.
    if (fresh <= 0 || threads_.empty()) return;
    if (fresh >= workers()) {
        wake_.notify_all();
    } else {
        for (int32_t i = 0; i < fresh; ++i) wake_.notify_one();
    }
}

void WorkerPool::run_own(std::unique_lock<std::mutex>& lock, int32_t upto) {
    // The caller is not held by limit_, only by upto and the end of the batch.
    while (next_ <= upto && next_ < count_) {
        // Taken under the lock, so no piece runs twice.
        const int32_t i = next_++;
        lock.unlock();
        piece_(i);
        lock.lock();
        ran_[std::size_t(i)] = 1;
        ++finished_;
    }
}

void WorkerPool::wait_for(int32_t p) {
    std::unique_lock lock(mutex_);
    run_own(lock, p);
    // While a worker runs piece p, the caller runs pieces after it that it may take rather than
    // sleep (it would be woken at once again for the next piece).
    while (ran_[std::size_t(p)] == 0 && next_ < limit_) run_own(lock, next_);
    // Set under the lock before sleeping, since a worker notifies only for the piece named here. p
    // must lie in the batch, as it indexes ran_.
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
    // Pieces not taken drop out of the count: with 6 of 10 taken and 4 finished, the wait ends
    // when finished_ reaches 6.
    count_ = next_;
    limit_ = std::min(limit_, count_);
    end_batch(lock);
}

void WorkerPool::end_batch(std::unique_lock<std::mutex>& lock) {
    // No piece has the number count_, so this value can stand for the whole batch.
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
        // The mode belongs to each thread and may differ from batch to batch, so it is loaded at
        // every waking.
        _mm_setcsr(csr_);
        while (next_ < limit_) {
            const int32_t i = next_++;
            lock.unlock();
            piece_(i);
            lock.lock();
            ran_[std::size_t(i)] = 1;
            ++finished_;
            // The caller sleeps only for one piece, or for the end of the batch.
            if (i == awaited_ || (awaited_ == count_ && finished_ == count_)) done_.notify_all();
        }
    }
}

Relay::~Relay() {
    if (!running_) return;
    // Stored before the closing flag, so a job woken by that flag finds the abandonment first.
    abandoned_.store(true, std::memory_order_release);
    close(ready());
}

void Relay::start(std::function<void(Relay&)> job) {
    ready_.store(0, std::memory_order_release);
    abandoned_.store(false, std::memory_order_release);
    told_ = 0;
    running_ = true;
    // The job holds this Relay's address, so the Relay must outlive it. With no companion worker,
    // the job runs on the caller inside close().
    WorkerPool::companion().start(1, [this, job = std::move(job)](int32_t) { job(*this); });
}

void Relay::publish(int32_t n) {
    ready_.store(n, std::memory_order_release);
    // Waking the job for every result would cost more than its work: wake it in steps.
    if (n - told_ >= 32) {
        // For counts published one by one, the wakes come at 32, 64 and so on; close() wakes the
        // job for the remainder.
        told_ = n;
        ready_.notify_one();
    }
}

void Relay::finish(int32_t n) {
    if (running_) close(n);
}

void Relay::close(int32_t n) {
    // Count and flag share one word, so the job reads both at once: after close(5), await(4) gives
    // true and await(5) false.
    ready_.store(n | CLOSED, std::memory_order_release);
    ready_.notify_one();
    WorkerPool::companion().wait();
    running_ = false;
}

bool Relay::await(int32_t i) {
    for (;;) {
        if (abandoned()) return false;
        const int32_t v = ready_.load(std::memory_order_acquire);
        if ((v & COUNT) > i) return true;
        if ((v & CLOSED) != 0) return false;
        // Sleeps only while the word still equals v, so a count published since the load is not
        // missed.
        ready_.wait(v, std::memory_order_acquire);
    }
}

}  // namespace model
