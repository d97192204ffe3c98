// The model's threads: the count a guard sets, the one split of a node range into pieces, and
// the pools on a machine that starts fewer threads than they ask for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/common/threads.hpp"
#include "test_support.hpp"

namespace {

// Runs the test `name` of this program again in a fresh process (no pool made yet, the thread
// count taken afresh), its output quiet, with the variable `marker` set so that it knows itself;
// `prepare`, called in the child before the program starts again, sets the limit or the mask
// (only calls that are safe between fork and exec) and says whether it could. The child's exit
// status: 0 when the test passed there, 1 when a check failed, 126 when `prepare` failed and
// 127 when the program did not start again.
int rerun_in_child(const char* name, const char* marker, bool (*prepare)(const void*), const void* arg) {
    const std::string filter = std::string("--gtest_filter=ModelThreads.") + name;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        char program[] = "/proc/self/exe";
        char* argv[] = {program, const_cast<char*>(filter.c_str()), nullptr};
        if (quiet < 0 || ::dup2(quiet, 1) < 0 || ::setenv(marker, "1", 1) != 0 || !prepare(arg)) ::_exit(126);
        ::execv(program, argv);
        ::_exit(127);
    }
    int w = 0;
    if (::waitpid(pid, &w, 0) != pid || !WIFEXITED(w)) return -1;
    return WEXITSTATUS(w);
}

using model::ThreadCount;

TEST(ModelThreads, GuardsSetTheCountAndRestoreTheOneBefore) {
    const int outside = model::threads();
    {
        const ThreadCount four(4);
        EXPECT_EQ(model::threads(), 4);
        EXPECT_EQ(model::worker_pool().workers(), 3);
        {
            const ThreadCount one(1);
            EXPECT_EQ(model::threads(), 1);
            EXPECT_EQ(model::worker_pool().workers(), 0);
            EXPECT_EQ(model::companion_pool().workers(), 0);
        }
        EXPECT_EQ(model::threads(), 4);
        EXPECT_EQ(model::companion_pool().workers(), 1);
        const ThreadCount beyond(1000);
        EXPECT_EQ(model::threads(), 64);
    }
    EXPECT_EQ(model::threads(), outside);
}

// Every item once, each piece a run of consecutive items of the given size, on one thread and
// on several; a piece that throws reaches the caller.
TEST(ModelThreads, RunInPiecesMeetsEveryItemOnceInItsPiece) {
    struct Case {
        int32_t first, items, size;
    };
    for (const int threads : {1, 4})
        for (const Case c : {Case{1, 0, 8}, Case{1, 1, 8}, Case{1, 8, 8}, Case{1, 9, 8}, Case{5, 20001, 2048}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(c.items) + " items from " +
                         std::to_string(c.first) + " in pieces of " + std::to_string(c.size));
            const ThreadCount count(threads);
            std::vector<std::atomic<int>> met(std::size_t(c.items) + 1);
            std::atomic<int> pieces{0};
            model::run_in_pieces(c.first, c.items, c.size, [&](int32_t first, int32_t last) {
                ++pieces;
                // A piece starts on a piece boundary and holds at most `size` items, unless it
                // is the whole range run on the caller.
                const bool whole = first == c.first && last == c.first + c.items - 1;
                EXPECT_TRUE(whole || ((first - c.first) % c.size == 0 && last - first < c.size));
                for (int32_t i = first; i <= last; ++i) ++met[std::size_t(i - c.first)];
            });
            for (int32_t i = 0; i < c.items; ++i) EXPECT_EQ(met[std::size_t(i)].load(), 1) << "item " << i;
            EXPECT_EQ(pieces.load() == 0, c.items == 0);
        }
    const ThreadCount four(4);
    EXPECT_THROW(model::run_in_pieces(1, 100000, 100,
                                      [](int32_t first, int32_t) {
                                          if (first > 50000) throw std::runtime_error("a piece fails");
                                      }),
                 std::runtime_error);
    // The pool runs the next batch.
    std::atomic<int> met{0};
    model::run_in_pieces(1, 1000, 10, [&](int32_t first, int32_t last) { met += last - first + 1; });
    EXPECT_EQ(met.load(), 1000);
}

// A task limit that lets no worker start: the pools keep what they got and are not made anew for
// the same count. The test runs itself again in a fresh process (no pool made yet) under the
// limit, which binds an ordinary user as it is; root, whom it does not bind, gives up its rights
// in that process first.
TEST(ModelThreads, PoolsThatGotFewerWorkersThanAskedAreKept) {
    if (testsupport::sanitized()) GTEST_SKIP() << "the sanitizers' own threads count against the task limit";
    if (std::getenv("VORDELMAX_TEST_NO_TASKS") != nullptr) {
        const ThreadCount eight(8);
        io::WorkerPool* const pool = &model::worker_pool();
        io::WorkerPool* const companion = &model::companion_pool();
        EXPECT_EQ(pool->workers(), 0);
        EXPECT_EQ(companion->workers(), 0);
        EXPECT_EQ(&model::worker_pool(), pool);
        EXPECT_EQ(&model::companion_pool(), companion);
        std::atomic<int> met{0};
        model::run_in_pieces(1, 1000, 10, [&](int32_t first, int32_t last) { met += last - first + 1; });
        EXPECT_EQ(met.load(), 1000);
        return;
    }
    // Root gives up its rights first: a task limit does not bind root.
    const auto no_tasks = [](const void*) {
        const struct rlimit lim = {1, 1};
        return !(::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) &&
               ::setrlimit(RLIMIT_NPROC, &lim) == 0;
    };
    EXPECT_EQ(rerun_in_child("PoolsThatGotFewerWorkersThanAskedAreKept", "VORDELMAX_TEST_NO_TASKS", no_tasks, nullptr),
              0)
        << "126: no limit set; 127: not run again; 1: a check failed";
}

// Without VORDELMAX_THREADS the count is the processors the process may run on, at most four:
// a process bound to two of the machine's (a cluster's scheduler, a container's cpuset) runs two
// threads, one bound to five or more runs four. The workers stay awake between batches only
// where every thread, the companion's too, has a processor of its own: not on two processors
// (three threads) nor on four (five threads), but on five. The test runs itself again in fresh
// processes, whose count is set as they start, bound to the first processors of its own mask and
// with the variable unset; the child finds the count of its own mask.
TEST(ModelThreads, CountWithoutTheVariableIsTheProcessorsOfTheAffinityMaskAtMostFour) {
    if (std::getenv("VORDELMAX_TEST_BOUND") != nullptr) {
        cpu_set_t own;
        CPU_ZERO(&own);
        ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
        const int expected = std::min(CPU_COUNT(&own), 4);
        EXPECT_EQ(std::getenv("VORDELMAX_THREADS"), nullptr);
        EXPECT_EQ(model::threads(), expected);
        EXPECT_EQ(model::worker_pool().workers(), expected - 1);
        const bool own_processors = CPU_COUNT(&own) >= expected + (expected > 1 ? 1 : 0);
        EXPECT_EQ(model::worker_pool().linger().count() > 0, own_processors);
        EXPECT_EQ(model::companion_pool().linger().count() > 0, own_processors);
        return;
    }
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "the process may run on one processor only: no mask of two to bind to";
    const auto bind = [](const void* mask) {
        return ::unsetenv("VORDELMAX_THREADS") == 0 &&
               ::sched_setaffinity(0, sizeof(cpu_set_t), static_cast<const cpu_set_t*>(mask)) == 0;
    };
    for (const int count : {2, 4, 5}) {
        if (CPU_COUNT(&mine) < count) continue;
        SCOPED_TRACE(count);
        cpu_set_t first;
        CPU_ZERO(&first);
        for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&first) < count; ++cpu)
            if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &first);
        EXPECT_EQ(rerun_in_child("CountWithoutTheVariableIsTheProcessorsOfTheAffinityMaskAtMostFour",
                                 "VORDELMAX_TEST_BOUND", bind, &first),
                  0)
            << "126: not bound; 127: not run again; 1: a check failed";
    }
}

}  // namespace
