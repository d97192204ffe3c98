#pragma once
// Worker threads: a small pool of standard threads that runs the independent pieces of a batch
// beside the thread that calls it, and the one split of a range into the pieces of a batch.
//
// A batch is started with the pieces 0..count-1 and a function; the workers take pieces in
// increasing order, up to a limit that the caller raises as it consumes their results, while
// the caller goes on with its own work. A caller that needs a piece not taken yet runs it
// itself. The workers run with the caller's floating-point mode (flush-to-zero and
// denormals-are-zero), so a piece gives the same bits on any thread. A piece must not throw.
// The model's pool of the process, sized to the threads its passes may use, and the work each
// thread may take: model/solver/threads.hpp.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace io {

class WorkerPool {
public:
    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Worker threads (0: everything runs on the caller).
    int workers() const { return int(threads_.size()); }

    /// Starts the batch of pieces 0..count-1, of which the workers may take those below
    /// `limit` (all when negative), and returns at once. One batch at a time: the previous one
    /// must have been waited for.
    void start(int32_t count, std::function<void(int32_t)> piece, int32_t limit = -1);
    /// Lets the workers take the pieces below `limit` as well.
    void allow(int32_t limit);
    /// Returns once piece p has run; the caller runs the pieces up to p that no worker has taken,
    /// and while p runs on a worker, the pieces after it below the limit.
    void wait_for(int32_t p);
    /// Returns once every piece of the batch has run (the caller running those not taken).
    void wait();
    /// Ends the batch without the pieces not taken yet: returns once those running have run.
    void cancel();

private:
    void serve(std::stop_token stop);
    // Runs the next piece (the lock held before and after, not while it runs); returns it.
    int32_t run_next(std::unique_lock<std::mutex>& lock);
    void run_own(std::unique_lock<std::mutex>& lock, int32_t upto);
    // Returns once every piece taken has run, and ends the batch.
    void end_batch(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;  // pieces may be taken, or the pool closes
    std::condition_variable done_;  // a piece has run
    std::function<void(int32_t)> piece_;
    int32_t count_ = 0;         // pieces of the batch
    int32_t limit_ = 0;         // the workers take pieces below this
    int32_t next_ = 0;          // first piece not yet taken
    int32_t finished_ = 0;      // pieces run
    std::vector<uint8_t> ran_;  // per piece: it has run
    int32_t awaited_ = -1;      // the piece the caller sleeps for (count_: all; -1: none)
    unsigned csr_ = 0;          // the caller's floating-point control and status
    std::vector<std::jthread> threads_;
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
