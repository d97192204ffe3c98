#pragma once
// The solver's worker threads: one small pool of standard threads, owned here, that runs the
// independent pieces of a pass (element routines, listing lines) beside the thread that calls it.
//
// A batch is started with the pieces 0..count-1 and a function; the workers take pieces in
// increasing order, up to a limit that the caller raises as it consumes their results, while
// the caller goes on with its own work. A caller that needs a piece not taken yet runs it
// itself. The workers run with the caller's floating-point mode (flush-to-zero and
// denormals-are-zero), so a piece gives the same bits on any thread. A piece must not throw.
// Which work runs on the workers, and what belongs to each thread: tuned.hpp.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace model {

class WorkerPool {
public:
    /// The pool of the process, with `tuned::threads()` - 1 workers (made on first use, and
    /// made anew when the thread count has changed; never while a batch runs).
    static WorkerPool& instance();
    /// A second pool of one worker (none on one thread) for the work a `Relay` hands on while
    /// the first pool runs a batch.
    static WorkerPool& companion();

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

/// Work that follows the calling thread on the companion thread: the caller publishes how many
/// of its results are ready, in order, and goes on; the job takes each as it becomes ready.
/// Without a companion thread the job runs on the caller when the results are complete.
class Relay {
public:
    Relay() = default;
    /// Abandons a job still running (the caller stopped): the job sees it at its next wait.
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    /// Starts job(*this) on the companion thread.
    void start(std::function<void(Relay&)> job);
    /// The caller: results 0..n-1 are ready (n never falls).
    void publish(int32_t n);
    /// The caller: results 0..n-1 are all there will be; returns when the job has ended.
    void finish(int32_t n);
    /// The job: waits until result i is ready, or no more will come. Returns true when it is
    /// ready, false when the results ended before it (`ready()` tells how many there are) or
    /// were abandoned (`abandoned()`).
    bool await(int32_t i);
    /// Results ready.
    int32_t ready() const { return ready_.load(std::memory_order_acquire) & COUNT; }
    /// Whether the caller left without finishing.
    bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }

private:
    static constexpr int32_t CLOSED = int32_t(1) << 30;  // no more results will come
    static constexpr int32_t COUNT = CLOSED - 1;
    void close(int32_t n);

    std::atomic<int32_t> ready_{0};
    std::atomic<bool> abandoned_{false};
    int32_t told_ = 0;  // the count the job was last woken for
    bool running_ = false;
};

}  // namespace model
