#include "model/solver/parallel/relay.hpp"

#include <utility>

#include "model/common/threads.hpp"

namespace model {

Relay::~Relay() {
    if (!job_) return;
    // The job sees the abandonment at its next wait; the batch's end waits for it (or drops it
    // when not taken yet) and drops what it threw.
    abandoned_.store(true, std::memory_order_release);
    ready_.store(ready() | CLOSED, std::memory_order_release);
    ready_.notify_one();
}

void Relay::start(std::function<void(Relay&)> job) { start(std::move(job), companion_pool().linger()); }

void Relay::start(std::function<void(Relay&)> job, std::chrono::microseconds linger) {
    linger_ = linger;
    ready_.store(0, std::memory_order_release);
    abandoned_.store(false, std::memory_order_release);
    told_ = 0;
    job_.emplace(companion_pool().start(1, [this, job = std::move(job)](int32_t) { job(*this); }));
}

void Relay::publish(int32_t n) {
    ready_.store(n, std::memory_order_release);
    // Waking the job for every result would cost more than its work: wake it in steps.
    if (n - told_ >= 32) {
        told_ = n;
        ready_.notify_one();
    }
}

void Relay::finish(int32_t n) {
    if (!job_) return;
    ready_.store(n | CLOSED, std::memory_order_release);
    ready_.notify_one();
    // What the job threw is raised here, once it has ended.
    io::WorkerPool::Batch job = std::move(*job_);
    job_.reset();
    job.wait();
}

bool Relay::await(int32_t i) {
    bool awake = linger_.count() > 0;
    for (;;) {
        if (abandoned()) return false;
        const int32_t v = ready_.load(std::memory_order_acquire);
        if ((v & COUNT) > i) return true;
        if ((v & CLOSED) != 0) return false;
        // Awake first (the caller's next results come within microseconds), then asleep. The
        // abandonment closes the count too.
        if (awake) {
            awake = false;
            io::wait_awake(linger_, [&] { return ready_.load(std::memory_order_acquire) != v; });
            continue;
        }
        ready_.wait(v, std::memory_order_acquire);
    }
}

}  // namespace model
