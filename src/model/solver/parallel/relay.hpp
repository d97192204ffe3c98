#pragma once
// The relay of the solver's companion thread: the reductions of the right-hand sides that
// follow the elimination run on the worker of the companion pool (model/common/threads.hpp)
// while the model's pool runs a batch. Which work runs on the workers, and what belongs to each
// thread: tuned.hpp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "io/workers.hpp"

namespace model {

/// Work that follows the calling thread on the companion thread: the caller publishes how many
/// of its results are ready, in order, and goes on; the job takes each as it becomes ready.
/// Without a companion thread the job runs on the caller when the results are complete.
class Relay {
public:
    Relay() = default;
    /// Abandons a job still running (the caller stopped): the job sees it at its next wait, and
    /// the end returns once the job has ended.
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    /// Starts job(*this) on the companion thread. The job waits for a result awake for up to
    /// `linger` before it sleeps (by default as long as the companion pool's workers stay
    /// awake): the caller then wakes no sleeping thread to hand it on.
    void start(std::function<void(Relay&)> job);
    void start(std::function<void(Relay&)> job, std::chrono::microseconds linger);
    /// The caller: results 0..n-1 are ready (n never falls).
    void publish(int32_t n);
    /// The caller: results 0..n-1 are all there will be; returns when the job has ended. What
    /// the job threw (a stop, memory that ran out) is raised here, once it has ended.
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

    std::atomic<int32_t> ready_{0};
    std::atomic<bool> abandoned_{false};
    int32_t told_ = 0;  // the count the job was last woken for
    std::chrono::microseconds linger_{0};
    // The job's batch while it has not been finished. Last: its end waits for the job, which
    // reads what is above.
    std::optional<io::WorkerPool::Batch> job_;
};

}  // namespace model
