#include "io/workers.hpp"

#include <algorithm>
#include <cassert>
#include <new>
#include <system_error>

#include "io/platform.hpp"

namespace io {

WorkerPool::WorkerPool(int workers, std::chrono::microseconds linger) : linger_(linger) {
    // A thread the machine will not start (std::system_error) or whose state finds no memory
    // (std::bad_alloc) ends the pool's growth: the pieces run on the workers it has.
    try {
        threads_.reserve(std::size_t(std::max(workers, 0)));
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this](std::stop_token st) { serve(st); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {}
}

WorkerPool::~WorkerPool() {
    assert(!piece_ && "a pool is destroyed only between batches");
    for (auto& t : threads_) t.request_stop();
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
    threads_.clear();  // joins
}

WorkerPool::Batch WorkerPool::start(int32_t count, std::function<void(int32_t)> piece, int32_t limit) {
    assert(std::none_of(threads_.begin(), threads_.end(),
                        [](const std::jthread& t) { return t.get_id() == std::this_thread::get_id(); }) &&
           "a piece never starts a batch on its own pool");
    // What may fail (memory) comes before the batch is set: a start that throws starts nothing.
    std::vector<uint8_t> ran(std::size_t(std::max<int32_t>(count, 0)), 0);
    std::unique_lock lock(mutex_);
    assert(!piece_ && "one batch at a time");
    caller_ = std::this_thread::get_id();
    ran_.swap(ran);
    piece_ = std::move(piece);
    count_ = count;
    limit_ = limit < 0 ? count : std::min(limit, count);
    next_ = 0;
    finished_ = 0;
    csr_ = floating_point_control();
    signalled_ = sleeping_;
    offers_.fetch_add(1, std::memory_order_release);
    // Woken after the lock is let go, so that the workers do not wake only to wait for it.
    lock.unlock();
    if (!threads_.empty()) wake_.notify_all();
    return Batch(this);
}

void WorkerPool::allow(int32_t limit) {
    std::unique_lock lock(mutex_);
    assert(caller_ == std::this_thread::get_id() && "one thread calls the pool");
    limit = std::min(limit, count_);
    if (limit <= limit_) return;
    limit_ = limit;
    offers_.fetch_add(1, std::memory_order_release);
    // The pieces allowed here are ahead of the caller's need: the caller wakes one worker at
    // most, and each worker that wakes wakes the next while pieces are left for it (each
    // wake-up costs its maker a call into the kernel, and it is the caller's time that the
    // run waits for).
    const bool wake = wake_next(0);
    lock.unlock();
    if (wake) wake_.notify_one();
}

bool WorkerPool::wake_next(int32_t taking) {
    // A worker woken and not up yet counts for AHEAD_PER_WORKER pieces; when no worker is awake
    // or coming, one is woken for any piece left.
    const int32_t left = limit_ - next_ - taking;
    if (sleeping_ <= signalled_ || left <= 0) return false;
    const bool none_awake = signalled_ == 0 && sleeping_ == workers();
    if (!none_awake && left < AHEAD_PER_WORKER * (signalled_ + 1)) return false;
    ++signalled_;
    return true;
}

int32_t WorkerPool::run_next(std::unique_lock<std::mutex>& lock, bool wake) {
    const int32_t i = next_++;
    lock.unlock();
    if (wake) wake_.notify_one();
    std::exception_ptr thrown;
    try {
        piece_(i);
    } catch (const std::exception&) {
        // What the piece threw (a stop is a std::exception too), on whatever thread, is carried
        // to the caller as the very object thrown, and raised there once the batch is finished;
        // the piece counts as run.
        thrown = std::current_exception();
    }
    lock.lock();
    ran_[std::size_t(i)] = 1;
    ++finished_;
    if (thrown) keep_thrown(i, std::move(thrown));
    return i;
}

void WorkerPool::keep_thrown(int32_t i, std::exception_ptr thrown) {
    // The pieces before i were taken before it and still run; what one of them throws comes first.
    if (i < thrown_) {
        thrown_ = i;
        error_ = std::move(thrown);
    }
    count_ = std::min(count_, i + 1);
    limit_ = std::min(limit_, count_);
    done_.notify_all();
}

void WorkerPool::run_own(std::unique_lock<std::mutex>& lock, int32_t upto) {
    while (next_ <= upto && next_ < count_) run_next(lock);
}

bool WorkerPool::wait_for(int32_t p) {
    std::unique_lock lock(mutex_);
    assert(caller_ == std::this_thread::get_id() && "one thread calls the pool");
    assert(p >= 0 && std::size_t(p) < ran_.size() && "wait_for(p) needs 0 <= p < count");
    run_own(lock, p);
    // While a worker runs piece p, the caller runs pieces after it that it may take rather than
    // sleep (it would be woken at once again for the next piece).
    while (p < count_ && ran_[std::size_t(p)] == 0 && next_ < limit_) run_own(lock, next_);
    awaited_ = p;
    done_.wait(lock, [&] { return thrown_ <= p || ran_[std::size_t(p)] != 0; });
    awaited_ = -1;
    return thrown_ > p;
}

void WorkerPool::Batch::wait() {
    WorkerPool& pool = *std::exchange(pool_, nullptr);
    std::unique_lock lock(pool.mutex_);
    assert(pool.caller_ == std::this_thread::get_id() && "one thread calls the pool");
    pool.run_own(lock, pool.count_ - 1);
    std::exception_ptr thrown = pool.end_batch(lock);
    lock.unlock();
    if (thrown) std::rethrow_exception(thrown);
}

void WorkerPool::Batch::cancel() noexcept {
    if (pool_ != nullptr) std::exchange(pool_, nullptr)->cancel();
}

void WorkerPool::cancel() {
    std::unique_lock lock(mutex_);
    count_ = std::min(count_, next_);
    limit_ = std::min(limit_, count_);
    end_batch(lock);
}

std::exception_ptr WorkerPool::end_batch(std::unique_lock<std::mutex>& lock) {
    // No piece is left to take: the batch ends when the last one taken has run.
    awaited_ = ALL;
    done_.wait(lock, [this] { return finished_ == next_; });
    awaited_ = -1;
    piece_ = nullptr;
    count_ = limit_ = next_ = finished_ = 0;
    thrown_ = NONE;
    return std::exchange(error_, nullptr);
}

void WorkerPool::linger_for_pieces(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) {
    // The offers change only under the lock: one made after the check of the pieces is seen.
    const uint32_t seen = offers_.load(std::memory_order_relaxed);
    lock.unlock();
    wait_awake(linger_, [&] { return offers_.load(std::memory_order_acquire) != seen || stop.stop_requested(); });
    lock.lock();
}

void WorkerPool::serve(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        bool awake = linger_.count() > 0;
        while (!stop.stop_requested() && next_ >= limit_) {
            if (awake) {
                awake = false;
                linger_for_pieces(lock, stop);
                continue;
            }
            ++sleeping_;
            wake_.wait(lock);
            --sleeping_;
            if (signalled_ > 0) --signalled_;
        }
        if (stop.stop_requested()) return;
        set_floating_point_control(csr_);
        while (next_ < limit_) {
            const int32_t i = run_next(lock, wake_next(1));
            // The caller sleeps only for one piece, or for the end of the batch.
            if (i == awaited_ || (awaited_ == ALL && finished_ == next_)) done_.notify_all();
        }
    }
}

}  // namespace io
