#pragma once
// The model's threads: how many a pass may use, the pools of the process that run the pieces of
// its passes beside the calling thread (io/workers.hpp), and the one way to run a range of nodes
// in pieces. The solver's element passes and reductions and the run control's node loops use
// them alike; which work runs on the workers: model/solver/parallel/tuned.hpp.

#include <cstdint>
#include <functional>

#include "io/workers.hpp"

namespace model {

/// Threads that a pass may use: the count of the innermost ThreadCount guard alive; else the
/// processors the process may run on (its affinity mask), at most 4, or the positive count in
/// the environment variable VORDELMAX_THREADS (a performance setting: 1 forces one thread); at
/// most 64.
int threads();

/// While it lives, passes use `count` threads (1 to 64), whatever the machine and the
/// environment: tests that compare one thread with several set both, and the solver's Reference
/// guard sets one. Guards nest; the end of one restores the count before it. Never while a
/// batch runs.
class ThreadCount {
public:
    explicit ThreadCount(int count);
    ~ThreadCount();
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int before_;
};

/// The pool of the process, with a worker for each thread a pass may use beyond the caller's
/// (`threads()` - 1), or as many of them as the machine started. Made on first use, and made
/// anew when that count has changed; never while a batch runs. Its workers, and the
/// companion's, stay awake for a while between batches when the process has a processor for
/// each of its threads (io::WorkerPool's lingering).
io::WorkerPool& worker_pool();

/// The pool of the companion thread (one worker; none on one thread, or when the machine did not
/// start it), for the work a Relay hands on beside a batch of worker_pool().
io::WorkerPool& companion_pool();

/// Runs body(first, last) over the items first..first + items - 1 split into pieces of `size`
/// consecutive items (io::Chunks), on worker_pool(), and returns once every piece has run; on
/// the calling thread alone, as one piece, when there are no workers or one piece. A body
/// writes what belongs to its own items only, so the results are the same whoever runs which
/// piece. What a body throws is raised here once the pieces taken have run.
void run_in_pieces(int32_t first, int32_t items, int32_t size, const std::function<void(int32_t, int32_t)>& body);

}  // namespace model
