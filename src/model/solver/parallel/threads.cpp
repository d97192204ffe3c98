#include "model/solver/parallel/threads.hpp"

#include <memory>

#include "model/solver/parallel/tuned.hpp"

namespace model {

namespace {

// A pool made for `wanted` workers: it may have fewer, those the machine started.
struct Pool {
    std::unique_ptr<io::WorkerPool> pool;
    int wanted = -1;
};

// The pool for `wanted` workers, made anew when that count has changed (never while a batch
// runs). A pool that got fewer workers than it asked for is kept: asking again would only meet
// the same limit at every call.
io::WorkerPool& pool_of(Pool& p, int wanted) {
    if (!p.pool || p.wanted != wanted) {
        p.pool.reset();
        p.wanted = -1;
        p.pool = std::make_unique<io::WorkerPool>(wanted);
        p.wanted = wanted;
    }
    return *p.pool;
}

// The pool of one worker (none on one thread) for the work a Relay hands on.
io::WorkerPool& companion() {
    static Pool pool;
    return pool_of(pool, tuned::threads() > 1 ? 1 : 0);
}

}  // namespace

io::WorkerPool& worker_pool() {
    static Pool pool;
    return pool_of(pool, tuned::threads() - 1);
}

Relay::~Relay() {
    if (!job_) return;
    // The job sees the abandonment at its next wait; the batch's end waits for it (or drops it
    // when not taken yet) and drops a stop it made.
    abandoned_.store(true, std::memory_order_release);
    ready_.store(ready() | CLOSED, std::memory_order_release);
    ready_.notify_one();
}

void Relay::start(std::function<void(Relay&)> job) {
    ready_.store(0, std::memory_order_release);
    abandoned_.store(false, std::memory_order_release);
    told_ = 0;
    job_.emplace(companion().start(1, [this, job = std::move(job)](int32_t) { job(*this); }));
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
    // A stop of the job is raised here, once it has ended.
    io::WorkerPool::Batch job = std::move(*job_);
    job_.reset();
    job.wait();
}

bool Relay::await(int32_t i) {
    for (;;) {
        if (abandoned()) return false;
        const int32_t v = ready_.load(std::memory_order_acquire);
        if ((v & COUNT) > i) return true;
        if ((v & CLOSED) != 0) return false;
        ready_.wait(v, std::memory_order_acquire);
    }
}

}  // namespace model
