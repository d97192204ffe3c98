#include "model/common/threads.hpp"
#include <algorithm>

#include <sched.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace model {

namespace {

// The most threads a pass uses: more only wait for the front.
constexpr int MAX_THREADS = 64;

int bounded(int n) { return n < 1 ? 1 : (n > MAX_THREADS ? MAX_THREADS : n); }

// The processors the process may run on: those of its affinity mask, which a cluster's scheduler
// or a container's cpuset may narrow to some of the machine's.
int processors_of_process() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

// The most threads the program takes by itself. The calling thread stores and assembles every
// element in order, and three workers computing the elements ahead keep up with it; more only
// wake and wait (on 16 processors, 16 threads took 1.07 to 1.09 of the time of 4 on the
// benchmarks' 99-station estuary). VORDELMAX_THREADS may ask for more.
constexpr int DEFAULT_MOST = 4;

int threads_of_process() {
    int n = std::min(processors_of_process(), DEFAULT_MOST);
    if (const char* s = std::getenv("VORDELMAX_THREADS")) {
        int v = 0;
        const auto [end, ec] = std::from_chars(s, s + std::strlen(s), v);
        if (ec == std::errc{} && *end == '\0' && v >= 1) n = v;
    }
    return bounded(n);
}

// How long a worker out of pieces stays awake for the next batch: the solver's batches follow
// each other within a millisecond or so (on the benchmarks' 99-station estuary, 500 us took
// about 0.95 of the run's time of workers that sleep at once, for 6 to 8% more processor time).
constexpr std::chrono::microseconds LINGER(500);

// Workers stay awake only when every thread of the model (the caller, the workers, the
// companion) has a processor of its own, so that a waiting worker never holds one that another
// thread wants.
std::chrono::microseconds linger_for(int threads) {
    const int all = threads + (threads > 1 ? 1 : 0);
    return processors_of_process() >= all ? LINGER : std::chrono::microseconds(0);
}

const int g_process_threads = threads_of_process();
int g_threads = 0;  // the innermost ThreadCount guard's count (0: none alive)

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
        p.pool = std::make_unique<io::WorkerPool>(wanted, linger_for(threads()));
        p.wanted = wanted;
    }
    return *p.pool;
}

}  // namespace

int threads() { return g_threads > 0 ? g_threads : g_process_threads; }

ThreadCount::ThreadCount(int count) : before_(g_threads) { g_threads = bounded(count); }

ThreadCount::~ThreadCount() { g_threads = before_; }

io::WorkerPool& worker_pool() {
    static Pool pool;
    return pool_of(pool, threads() - 1);
}

io::WorkerPool& companion_pool() {
    static Pool pool;
    return pool_of(pool, threads() > 1 ? 1 : 0);
}

void run_in_pieces(int32_t first, int32_t items, int32_t size, const std::function<void(int32_t, int32_t)>& body) {
    const io::Chunks pieces(first, items, size);
    if (pieces.count() == 0) return;
    if (pieces.count() == 1 || worker_pool().workers() == 0) {
        body(first, first + items - 1);
        return;
    }
    worker_pool().start(pieces.count(), [&](int32_t p) { body(pieces.first(p), pieces.last(p)); }).wait();
}

}  // namespace model
