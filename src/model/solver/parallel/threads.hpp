#pragma once
// The model's worker threads: the pool of the process (io/workers.hpp) that runs the pieces of
// the passes beside the thread that calls the model. Which work runs on the workers, and what
// belongs to each thread: parallel/tuned.hpp.

#include "io/workers.hpp"

namespace model {

/// The pool of the process, with a worker for each thread a pass may use beyond the caller's
/// (`tuned::threads()` - 1: none under a Reference guard). Made on first use, and made anew when
/// that count has changed; never while a batch runs.
io::WorkerPool& worker_pool();

}  // namespace model
