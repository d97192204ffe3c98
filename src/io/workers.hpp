#pragma once
// Worker threads: a small pool of standard threads that runs the independent pieces of a batch
// beside the thread that calls it, and the one split of a range into the pieces of a batch.
//
// A batch is started with the pieces 0..count-1 and a function; the workers take pieces in
// increasing order, up to a limit that the caller raises as it consumes their results, while
// the caller goes on with its own work. A caller that needs a piece not taken yet runs it
// itself. The workers run with the caller's floating-point mode (flush-to-zero and
// denormals-are-zero), so a piece gives the same bits on any thread.
//
// Wake-ups. A start wakes every sleeping worker (its pieces are wanted now). Pieces that `allow`
// lets in are ahead of the caller's need: the caller wakes one worker at most, and each worker
// that takes a piece wakes the next while pieces are left for it, so that the calls into the
// kernel that wake threads are not all made on the caller, whose time the run waits for.
//
// Lingering. A pool may keep a worker that runs out of pieces awake for a while, waiting on its
// processor without a call into the kernel, before it sleeps: a start or an allow in that time
// is taken at once. A solver's batches follow each other within a millisecond or so, and each
// wake-up of a sleeping thread costs the caller a call into the kernel and the worker its
// return to the processor (on a virtual machine much more than the wait).
//
// What a piece throws. `start` returns the batch as a guard: it is finished (the pieces not
// taken dropped, those running waited for) on every way out of the scope that holds it, so no
// piece outlives what it reads. A piece may throw a std::exception (a stop, io::Stop, or a
// failed allocation) on whatever thread runs it, the caller's too: the exception is kept, no
// piece after it is taken, the caller's wait for that piece returns false, and `wait` raises it
// on the caller once the batch is finished. The pieces before it all run, so a caller that uses the pieces in
// their order meets the first one that throws as on one thread.
//
// Threads that cannot start. A pool made when the machine will not start a thread (a task limit,
// an address-space limit, memory that runs out) keeps the workers it could start, down to none,
// where every piece runs on the caller; the pieces give the same results on any count.
//
// Rules of use, checked in debug builds: one thread calls the pool (starts its batches and waits
// for them); one batch at a time, and the pool is destroyed only between batches; a piece never
// starts a batch on its own pool; `wait_for(p)` needs 0 <= p < count.
//
// The model's pools and their thread count: model/common/threads.hpp; the work each thread may
// take: model/solver/parallel/tuned.hpp.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "io/platform.hpp"

namespace io {

/// Waits on the processor, without a call into the kernel, until `changed()` holds or `linger`
/// has passed; returns whether it holds.
template <class Changed>
bool wait_awake(std::chrono::microseconds linger, Changed&& changed) {
    const auto until = std::chrono::steady_clock::now() + linger;
    for (int k = 1; !changed(); ++k) {
        cpu_relax();
        if (k % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
    return true;
}

class WorkerPool {
public:
    class Batch;

    /// A pool of up to `workers` worker threads: those the machine starts. A worker that runs
    /// out of pieces stays awake for up to `linger` before it sleeps (0: it sleeps at once).
    explicit WorkerPool(int workers, std::chrono::microseconds linger = std::chrono::microseconds(0));
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Worker threads (0: everything runs on the caller).
    int workers() const { return int(threads_.size()); }
    /// How long a worker that runs out of pieces stays awake.
    std::chrono::microseconds linger() const { return linger_; }

    /// Starts the batch of pieces 0..count-1, of which the workers may take those below
    /// `limit` (all when negative), and returns it at once. One batch at a time: the previous
    /// one must have been finished. A start that throws (memory runs out) starts nothing.
    [[nodiscard]] Batch start(int32_t count, std::function<void(int32_t)> piece, int32_t limit = -1);

private:
    static constexpr int32_t NONE = INT32_MAX;      // no piece has thrown
    static constexpr int32_t ALL = -2;              // the caller sleeps for the end of the batch
    static constexpr int32_t AHEAD_PER_WORKER = 4;  // pieces allowed ahead per worker woken

    void allow(int32_t limit);
    bool wait_for(int32_t p);
    void wait();
    void cancel();
    void serve(std::stop_token stop);
    // A worker out of pieces (the lock held before and after, not while it waits): returns
    // once the pieces may have changed, or the pool closes, or the linger is over.
    void linger_for_pieces(std::unique_lock<std::mutex>& lock, const std::stop_token& stop);
    // Runs the next piece (the lock held before and after, not while it runs), first waking a
    // worker when `wake`; returns it.
    int32_t run_next(std::unique_lock<std::mutex>& lock, bool wake = false);
    // Whether a sleeping worker is to be woken for the pieces below the limit left beyond the
    // `taking` that the calling thread takes now and those the workers woken already will take
    // (the lock held); counts it as woken.
    bool wake_next(int32_t taking);
    // Keeps what piece i threw (when it is the first in order) and drops the pieces after it.
    void keep_thrown(int32_t i, std::exception_ptr thrown);
    void run_own(std::unique_lock<std::mutex>& lock, int32_t upto);
    // Returns once every piece taken has run, and ends the batch; returns what a piece threw.
    std::exception_ptr end_batch(std::unique_lock<std::mutex>& lock);

    std::chrono::microseconds linger_;
    std::mutex mutex_;
    std::condition_variable wake_;     // pieces may be taken, or the pool closes
    std::atomic<uint32_t> offers_{0};  // raised (the lock held) where pieces may be taken
    std::condition_variable done_;     // a piece has run
    std::function<void(int32_t)> piece_;
    int32_t count_ = 0;         // pieces of the batch (after a throw: up to the one that threw)
    int32_t limit_ = 0;         // the workers take pieces below this
    int32_t next_ = 0;          // first piece not yet taken
    int32_t finished_ = 0;      // pieces run
    std::vector<uint8_t> ran_;  // per piece: it has run
    int32_t awaited_ = -1;      // the piece the caller sleeps for (ALL: all; -1: none)
    int32_t thrown_ = NONE;     // the first piece that threw
    std::exception_ptr error_;  // what it threw
    unsigned csr_ = 0;          // the caller's floating-point control and status
    int32_t sleeping_ = 0;      // workers asleep on wake_
    int32_t signalled_ = 0;     // of those, woken and not yet up
    // The thread that calls the pool, which debug builds check. A member in every build, so that
    // code built with and without NDEBUG sees one layout of the pool.
    std::thread::id caller_;
    std::vector<std::jthread> threads_;
};

/// A started batch. Its end (or `cancel`) finishes a batch not waited for: the pieces not
/// taken are dropped, those running waited for, and what a piece threw is dropped with them
/// (the caller leaves by its own way).
class WorkerPool::Batch {
public:
    Batch(Batch&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)) {}
    Batch& operator=(Batch&&) = delete;
    ~Batch() { cancel(); }

    /// Lets the workers take the pieces below `limit` as well.
    void allow(int32_t limit) { pool_->allow(limit); }
    /// Returns once piece p (0 <= p < count) has run or a piece up to p has thrown: true when no
    /// piece up to p has thrown so far, false when one has (what it threw is kept for `wait`).
    /// Only piece p is waited for: a piece before it that a worker still runs may end, and
    /// throw, later, so a caller that uses the pieces in their order waits for each in turn. The
    /// caller runs the pieces up to p that no worker has taken, and while p runs on a worker,
    /// the pieces after it below the limit.
    [[nodiscard]] bool wait_for(int32_t p) { return pool_->wait_for(p); }
    /// Returns once every piece of the batch has run (the caller running those not taken); a
    /// piece that threw: raises what it threw once every piece taken has run.
    void wait();
    /// Ends the batch without the pieces not taken yet: returns once those running have run.
    void cancel() noexcept;

private:
    friend class WorkerPool;
    explicit Batch(WorkerPool* pool) : pool_(pool) {}
    WorkerPool* pool_;  // nullptr: finished
};

/// The items first .. first + items - 1 of a range split into the pieces of a batch: piece p
/// holds the `size` consecutive items from first + p * size, the last piece those left. A body
/// given the pieces in turn meets every item once, in the order of the range.
class Chunks {
public:
    Chunks(int32_t first, int32_t items, int32_t size) : first_(first), end_(first + items), size_(size) {}
    /// Pieces (none when there are no items).
    int32_t count() const { return end_ > first_ ? (end_ - first_ + size_ - 1) / size_ : 0; }
    /// The first item of piece p.
    int32_t first(int32_t p) const { return first_ + p * size_; }
    /// The last item of piece p.
    int32_t last(int32_t p) const { return std::min(end_ - 1, first(p) + size_ - 1); }
    /// One past the last item of piece p.
    int32_t end(int32_t p) const { return last(p) + 1; }

private:
    int32_t first_;
    int32_t end_;  // one past the last item
    int32_t size_;
};

}  // namespace io
