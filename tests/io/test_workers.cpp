// The worker pool when a run stops while its threads hold a batch: the caller that stops
// between a batch's start and its wait, and a piece that stops or throws (memory runs out) on a
// worker or on the calling thread. The batch must be finished before the stop leaves the
// caller, what was thrown must reach the caller as it was raised, and the pool must run the
// next batch. And a pool on a machine that will not start its threads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/stop.hpp"
#include "io/workers.hpp"
#include "test_support.hpp"

namespace {

using testsupport::outcome_of;

// The pools the tests run on: workers that sleep as soon as they run out of pieces, and workers
// that stay awake for a while or for longer than any test (a pool whose end waited for them
// would hang the test).
struct PoolKind {
    int workers;
    std::chrono::microseconds linger;
    std::string name() const {
        return std::to_string(workers) + " workers awake for " + std::to_string(linger.count()) + " us";
    }
};
const PoolKind POOLS[] = {{1, std::chrono::microseconds(0)},
                          {3, std::chrono::microseconds(0)},
                          {3, std::chrono::microseconds(1000)},
                          {3, std::chrono::hours(1)}};

// Waits until `flag` holds at least `value`.
void await(const std::atomic<int>& flag, int value) {
    while (flag.load() < value) std::this_thread::yield();
}

// Waits until `flag` holds at least `value`, or a minute has gone (a wake-up that never came);
// returns whether it does.
bool await_or_give_up(const std::atomic<int>& flag, int value) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (flag.load() < value) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::yield();
    }
    return true;
}

// A batch after the one that stopped runs every piece once.
void expect_next_batch_runs(io::WorkerPool& pool) {
    constexpr int32_t COUNT = 200;
    std::vector<std::atomic<int>> runs(COUNT);
    pool.start(COUNT, [&](int32_t p) { ++runs[std::size_t(p)]; }).wait();
    for (int32_t p = 0; p < COUNT; ++p) EXPECT_EQ(runs[std::size_t(p)].load(), 1) << "piece " << p;
}

TEST(WorkerPool, CallerThatStopsBetweenStartAndWaitLeavesOnceTheBatchIsFinished) {
    for (const PoolKind& kind : POOLS) {
        SCOPED_TRACE(kind.name());
        io::WorkerPool pool(kind.workers, kind.linger);
        std::atomic<int> started{0}, running{0};
        const testsupport::Outcome o = outcome_of([&] {
            // The caller's own table, which the pieces write after a pause: a piece that
            // outlived the scope would write freed memory.
            std::vector<int32_t> table(64, 0);
            // The workers may take the first four pieces only.
            io::WorkerPool::Batch batch = pool.start(
                64,
                [&](int32_t p) {
                    ++running;
                    ++started;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    table[std::size_t(p)] = p + 1;
                    --running;
                },
                4);
            await(started, 1);
            io::stop_text_error("THE CALLER STOPS");
        });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.message, "THE CALLER STOPS");
        // Every piece taken had run when the stop left; those not taken never run.
        EXPECT_EQ(running.load(), 0);
        const int taken = started.load();
        EXPECT_LE(taken, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(started.load(), taken);
        expect_next_batch_runs(pool);
    }
}

// How the caller meets the piece that stops: waiting for each piece in turn and then for the
// batch, waiting for the batch alone, or waiting for each piece and leaving without the rest.
enum class Meets { EachPieceThenAll, All, EachPieceThenLeaves };

// What a piece throws, and how the caller sees it.
struct Thrown {
    const char* name;
    std::function<void()> raise;
    const char* seen;
};
const Thrown THROWN[] = {
    {"a stop", [] { io::stop_text_error("PIECE 5 STOPS"); }, "stop 1: PIECE 5 STOPS"},
    {"memory runs out", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
    {"another exception", [] { throw std::runtime_error("PIECE 5 FAILS"); }, "PIECE 5 FAILS"},
};

// How a call ended: "" when it returned, else what it threw.
template <class F>
std::string ending_of(F&& f) {
    try {
        f();
    } catch (const io::Stop& s) {
        return "stop " + std::to_string(s.status) + ": " + s.message;
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(WorkerPool, PieceThatThrowsOnAWorkerOrOnTheCallerReachesTheCallerOnceTheBatchIsFinished) {
    constexpr int32_t COUNT = 16, STOPS = 5;
    for (const Thrown& thrown : THROWN)
        for (const PoolKind& kind : POOLS)
            for (bool on_worker : {true, false})
                for (Meets meets : {Meets::EachPieceThenAll, Meets::All, Meets::EachPieceThenLeaves}) {
                    SCOPED_TRACE(std::string(thrown.name) + ", " + kind.name() +
                                 (on_worker ? ", on a worker" : ", on the caller") + ", way " +
                                 std::to_string(int(meets)));
                    io::WorkerPool pool(kind.workers, kind.linger);
                    const std::thread::id caller = std::this_thread::get_id();
                    std::vector<std::atomic<int>> runs(COUNT);
                    std::atomic<int> reached{0}, running{0};
                    std::atomic<bool> stopped_on_caller{false};
                    std::vector<bool> whole;
                    const std::string ending = ending_of([&] {
                        // On the caller: the workers take nothing, the caller's waits run every piece.
                        io::WorkerPool::Batch batch = pool.start(
                            COUNT,
                            [&](int32_t p) {
                                ++running;
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                ++runs[std::size_t(p)];
                                --running;
                                if (p != STOPS) return;
                                stopped_on_caller = std::this_thread::get_id() == caller;
                                reached = 1;
                                thrown.raise();
                            },
                            on_worker ? -1 : 0);
                        if (on_worker) await(reached, 1);
                        if (meets != Meets::All)
                            for (int32_t p = 0; p < COUNT; ++p) {
                                whole.push_back(batch.wait_for(p));
                                if (!whole.back()) break;
                            }
                        if (meets != Meets::EachPieceThenLeaves) batch.wait();
                    });
                    EXPECT_EQ(stopped_on_caller.load(), !on_worker);
                    EXPECT_EQ(running.load(), 0);
                    EXPECT_EQ(ending, meets == Meets::EachPieceThenLeaves ? "" : thrown.seen);
                    if (meets != Meets::All) {
                        EXPECT_EQ(whole, (std::vector<bool>{true, true, true, true, true, false}));
                    }
                    // The pieces before it ran, each once; on the caller, none after it (on several
                    // threads those taken before the stop was met may run).
                    for (int32_t p = 0; p <= STOPS; ++p) EXPECT_EQ(runs[std::size_t(p)].load(), 1) << "piece " << p;
                    if (!on_worker) {
                        for (int32_t p = STOPS + 1; p < COUNT; ++p)
                            EXPECT_EQ(runs[std::size_t(p)].load(), 0) << "piece " << p;
                    }
                    expect_next_batch_runs(pool);
                }
}

TEST(WorkerPool, FirstPieceInOrderThatStopsIsTheStopTheCallerMeets) {
    // Piece 9 stops first; piece 3, which a worker holds meanwhile, stops after it. On one
    // thread piece 3 stops the run, and so it must on any.
    for (const PoolKind& kind : POOLS) {
        SCOPED_TRACE(kind.name());
        io::WorkerPool pool(kind.workers, kind.linger);
        std::atomic<int> started3{0}, stopped9{0};
        const testsupport::Outcome o = outcome_of([&] {
            io::WorkerPool::Batch batch = pool.start(12, [&](int32_t p) {
                if (p == 3) {
                    started3 = 1;
                    await(stopped9, 1);
                    io::stop_code(7003);
                }
                if (p == 9) {
                    stopped9 = 1;
                    io::stop_code(7009);
                }
            });
            await(started3, 1);
            batch.wait();
        });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.message, "7003");
        EXPECT_EQ(o.status, 7003 % 256);
        expect_next_batch_runs(pool);
    }
}

// A caller asleep in its wait for a later piece while a worker's earlier piece throws: the wait
// returns false once the throw is known, not when the later piece ends. Piece 1 runs until the
// caller releases it (or, when the caller is never woken, until a long delay has passed, so
// that the fault shows as a failure and not as a hang).
TEST(WorkerPool, WaitForALaterPieceReturnsFalseOnceAnEarlierPieceThrows) {
    io::WorkerPool pool(2);
    ASSERT_EQ(pool.workers(), 2);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int> started{0}, waiting{0}, released{0}, ended1{0};
        const std::string ending = ending_of([&] {
            io::WorkerPool::Batch batch = pool.start(2, [&](int32_t p) {
                ++started;
                if (p == 1) {
                    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (released.load() == 0 && std::chrono::steady_clock::now() < give_up)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    ended1 = 1;
                    return;
                }
                // Piece 0 throws once piece 1 runs and the caller is about to sleep for it.
                await(started, 2);
                await(waiting, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                throw std::runtime_error("PIECE 0 FAILS");
            });
            // Both pieces on the workers, none left for the caller to run.
            await(started, 2);
            waiting = 1;
            const bool whole = batch.wait_for(1);
            EXPECT_FALSE(whole);
            EXPECT_EQ(ended1.load(), 0) << "the wait returned only once piece 1 had ended";
            released = 1;
            batch.wait();
        });
        EXPECT_EQ(ending, "PIECE 0 FAILS");
        expect_next_batch_runs(pool);
        if (HasFailure()) return;
    }
}

// A batch whose start cannot allocate its table of pieces (an address-space limit, in a child
// of the test) throws std::bad_alloc and starts nothing: no piece runs, on a worker or on the
// caller, and the next batch runs every piece once.
TEST(WorkerPool, StartThatRunsOutOfMemoryStartsNoPiece) {
    if (testsupport::sanitized()) GTEST_SKIP() << "the sanitizers end the process on a failed allocation";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int status = 0;
        io::WorkerPool pool(3);
        std::atomic<int> ran{0};
        std::function<void(int32_t)> piece = [&ran](int32_t) { ++ran; };
        // Room for half a gigabyte more than the process has mapped: the table of 2^31 - 1
        // pieces (2 GB) does not fit.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
        const struct rlimit lim = {room, room};
        if (pages <= 0 || pool.workers() != 3 || ::setrlimit(RLIMIT_AS, &lim) != 0) ::_exit(2);
        try {
            io::WorkerPool::Batch batch = pool.start(INT32_MAX, piece);
            status = 3;
        } catch (const std::bad_alloc&) {}
        // Workers woken for a batch that was not set would have taken pieces by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ran.load() != 0) ::_exit(4);
        constexpr int32_t COUNT = 100;
        std::vector<std::atomic<int>> runs(COUNT);
        pool.start(COUNT, [&](int32_t p) { ++runs[std::size_t(p)]; }).wait();
        for (const auto& r : runs)
            if (r.load() != 1) status = 5;
        ::_exit(status);
    }
    int w = 0;
    ASSERT_EQ(::waitpid(pid, &w, 0), pid);
    ASSERT_TRUE(WIFEXITED(w)) << "the child ended by signal " << (WIFSIGNALED(w) ? WTERMSIG(w) : 0);
    EXPECT_EQ(WEXITSTATUS(w), 0) << "2: no limit set, 3: the start did not run out of memory, 4: a piece ran, "
                                    "5: the next batch did not run every piece once";
}

// A machine that starts only some of the threads asked for, or none (a task limit, in a child
// of the test): the pool keeps those that started and runs every piece of a batch once, the
// caller taking what no worker does. The limit binds an ordinary user as it is; root, whom it
// does not bind, gives up its rights in the child first.
// Pieces allowed ahead of the caller's need are taken by the workers while the caller does not
// wait for them: as many workers wake as the pieces need (the first pieces hold each other until
// every worker runs one, which only every worker awake at once lets end), and a lone piece
// allowed when every worker sleeps, or waits awake, is taken too. The caller never runs a piece
// here, so a wake-up that is not made, or an allow that a waiting worker misses, leaves the
// pieces untaken.
TEST(WorkerPool, PiecesAllowedAheadWakeTheWorkersTheyNeed) {
    for (const PoolKind& kind : {PoolKind{1, std::chrono::microseconds(0)}, PoolKind{3, std::chrono::microseconds(0)},
                                 PoolKind{7, std::chrono::microseconds(0)},
                                 PoolKind{3, std::chrono::microseconds(1000)}, PoolKind{7, std::chrono::hours(1)}}) {
        SCOPED_TRACE(kind.name());
        io::WorkerPool pool(kind.workers, kind.linger);
        const int w = pool.workers();
        if (w < 1) GTEST_SKIP() << "the machine started no worker";
        // Allowed at once: the pieces that hold each other and AHEAD more, then one at a time.
        constexpr int AHEAD = 4;
        const int together = w * (AHEAD + 1);
        const int count = together + 8;
        std::atomic<int> holding{0}, ran{0};
        std::atomic<bool> release{false};
        io::WorkerPool::Batch batch = pool.start(
            count,
            [&](int32_t p) {
                if (p < w) {
                    ++holding;
                    while (holding.load() < w && !release.load()) std::this_thread::yield();
                }
                ++ran;
            },
            0);
        batch.allow(together);
        const bool all_awake = await_or_give_up(ran, together);
        EXPECT_TRUE(all_awake) << holding.load() << " of " << w << " workers took a piece at once";
        for (int limit = together + 1; all_awake && limit <= count; ++limit) {
            // Every worker has gone to sleep again, or waits awake, before the lone piece is
            // allowed.
            batch.allow(limit);
            EXPECT_TRUE(await_or_give_up(ran, limit)) << "piece " << limit - 1 << " allowed alone";
        }
        release = true;
        batch.wait();
        EXPECT_EQ(ran.load(), count);
    }
}

TEST(WorkerPool, PoolKeepsTheWorkersTheMachineStarts) {
    for (const int tasks : {1, 3}) {
        SCOPED_TRACE(std::to_string(tasks) + " tasks");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const struct rlimit lim = {rlim_t(tasks), rlim_t(tasks)};
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            if (::setrlimit(RLIMIT_NPROC, &lim) != 0) ::_exit(2);
            int status = 0;
            {
                io::WorkerPool pool(8);
                // The child's own task counts against the limit.
                if (pool.workers() > tasks - 1) status = 3;
                constexpr int32_t COUNT = 100;
                std::vector<std::atomic<int>> runs(COUNT);
                pool.start(COUNT, [&](int32_t p) { ++runs[std::size_t(p)]; }).wait();
                for (const auto& r : runs)
                    if (r.load() != 1) status = 4;
            }
            ::_exit(status);
        }
        int w = 0;
        ASSERT_EQ(::waitpid(pid, &w, 0), pid);
        ASSERT_TRUE(WIFEXITED(w));
        EXPECT_EQ(WEXITSTATUS(w), 0)
            << "2: no limit set, 3: more workers than the limit allows, 4: a piece not run once";
    }
}

}  // namespace
