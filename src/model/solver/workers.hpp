#pragma once
// The solver's worker threads: one small pool of standard threads, owned here, that runs the
// independent pieces of a pass (element routines) beside the thread that calls it.
//
// A batch is started with the pieces 0..count-1 and a function; the workers take pieces in
// increasing order and the caller goes on with its own work until it waits for the batch. The
// workers run with the caller's floating-point mode (flush-to-zero and denormals-are-zero), so
// a piece gives the same bits on any thread. A piece must not throw.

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

    explicit WorkerPool(int workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Worker threads (0: everything runs on the caller).
    int workers() const { return int(threads_.size()); }

    /// Starts the batch of pieces 0..count-1: the workers call piece(i) for each, and the
    /// caller returns at once. Without workers the caller runs the pieces itself, in order.
    /// One batch at a time: the previous one must have been waited for.
    void start(int32_t count, std::function<void(int32_t)> piece);
    /// Waits until every piece of the batch has run.
    void wait();

private:
    void serve(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable wake_;   // a batch was started, or the pool closes
    std::condition_variable done_;   // the last piece of a batch has run
    std::function<void(int32_t)> piece_;
    int32_t count_ = 0;              // pieces of the batch
    int32_t next_ = 0;               // first piece not yet taken
    int32_t finished_ = 0;           // pieces run
    uint64_t batch_ = 0;             // batches started
    unsigned csr_ = 0;               // the caller's floating-point control and status
    std::vector<std::jthread> threads_;
};

}  // namespace model
