// The program on the example as a batch job on a shared cluster or in a container meets the
// limits of the machine it is given: a task limit that lets only some threads start, an
// address-space limit, memory that runs out at any allocation. Each run ends as on one thread:
// the same bytes when it completes, else status 1 with its message, the earlier weights file
// kept and no temporary file left; never a hang or a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver_fixtures.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

constexpr const char* EARLIER = "EARLIER WEIGHTS\n";
constexpr uid_t NOBODY = 65534;
// A run that has not ended by then hangs (the example takes well under a second).
constexpr const char* HANG_SECONDS = "120";

// A console or log without its "PROGRAM TOOK" line, whose time differs from run to run.
std::string without_took(const std::string& text) {
    std::string out;
    for (const std::string& l : drvtest::text_lines(text))
        if (l.find("PROGRAM TOOK") == std::string::npos) out += l + "\n";
    return out;
}

struct MachineLimits : ::testing::Test {
    testsupport::ScratchDir dir{"limits"};
    fs::path at(const std::string& f) const { return dir.path() / f; }
    std::string weights_name;

    void SetUp() override {
        const fs::path example = fs::path(VORDELMAX_SOURCE_DIR) / "examples/estuary";
        for (const auto& e : fs::directory_iterator(example)) fs::copy_file(e.path(), at(e.path().filename()));
        weights_name = drvtest::text_lines(testsupport::read_file(at("input.txt"))).at(3);
        // A copy of the program in the run's folder. Root gives both to user nobody, who runs
        // the program where a limit must bind that does not bind root.
        fs::copy_file(VORDELMAX_BINARY, at("vordelmax"));
        if (!as_root()) return;
        for (const auto& e : fs::directory_iterator(dir.path()))
            ASSERT_EQ(::chown(e.path().c_str(), NOBODY, NOBODY), 0);
        ASSERT_EQ(::chown(dir.path().c_str(), NOBODY, NOBODY), 0);
    }

    static bool as_root() { return ::geteuid() == 0; }

    // The program run by bash after `shell` (ulimit settings), within the hang limit, with
    // `env` added to its environment. When `unprivileged`, a run of root's is made as user
    // nobody; an ordinary user's run is bound by every limit as it is.
    testsupport::RunResult run(const std::string& shell, const std::vector<std::string>& env = {},
                               bool unprivileged = false) {
        unprivileged = unprivileged && as_root();
        std::vector<std::string> args;
        if (unprivileged) {
            for (const char* a : {"--reuid=65534", "--regid=65534", "--clear-groups"}) args.push_back(a);
            args.push_back("/usr/bin/env");
        }
        args.insert(args.end(), env.begin(), env.end());
        for (const char* a : {"/usr/bin/timeout", HANG_SECONDS, "/bin/bash", "-c"}) args.push_back(a);
        args.push_back(shell + " exec ./vordelmax input.txt");
        return testsupport::run_program(unprivileged ? "/usr/bin/setpriv" : "/usr/bin/env", args, dir.path());
    }

    std::string weights() const { return testsupport::read_file(at(weights_name)); }
    std::string log() const { return without_took(testsupport::read_file(at("vordelmax.log"))); }
    // Files the failed write of the weights would have left (its temporary file).
    Lines temporaries() const {
        Lines v;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("." + weights_name, 0) == 0) v.push_back(e.path().filename());
        return v;
    }
};

struct Reference {
    testsupport::RunResult run;
    std::string weights, log;
};

// The run on one thread, without limits (as nobody when `unprivileged` and run by root, whose
// runs may then replace its files).
Reference one_thread(MachineLimits& t, bool unprivileged = false) {
    Reference r{t.run("", {"VORDELMAX_THREADS=1"}, unprivileged), t.weights(), t.log()};
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_NE(r.weights, "");
    return r;
}

// A run that either completed with the reference's files and console or failed for want of
// memory with nothing lost: the weights file the earlier one or, when memory ran out after it
// was put in place, the whole new one.
void expect_complete_or_out_of_memory(MachineLimits& t, const testsupport::RunResult& r, const Reference& ref) {
    if (r.status == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(without_took(r.out), without_took(ref.run.out));
        EXPECT_EQ(t.weights(), ref.weights);
        EXPECT_EQ(t.log(), ref.log);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vordelmax: std::bad_alloc\n");
        const std::string w = t.weights();
        EXPECT_TRUE(w == EARLIER || w == ref.weights) << w;
    }
    EXPECT_EQ(t.temporaries(), Lines{});
}

}  // namespace

// A task limit (a login node's, a container's) lets fewer threads start than the run asks
// for, down to none: the run completes on those it has, with the bytes of one thread.
TEST_F(MachineLimits, ThreadsThatCannotStartLeaveTheRunToThoseThatDid) {
    if (testsupport::sanitized()) GTEST_SKIP() << "the sanitizers' own threads count against the task limit";
    const Reference ref = one_thread(*this, /*unprivileged=*/true);
    for (const char* tasks : {"1", "2", "3", "8"}) {
        SCOPED_TRACE(tasks);
        fs::remove(at(weights_name));
        const testsupport::RunResult r =
            run(std::string("ulimit -u ") + tasks + ";", {"VORDELMAX_THREADS=8"}, /*unprivileged=*/true);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(without_took(r.out), without_took(ref.run.out));
        EXPECT_EQ(weights(), ref.weights);
        EXPECT_EQ(log(), ref.log);
    }
}

// An address-space limit (a batch queue's) takes thread stacks and allocation arenas away
// first: from the least limit under which one thread runs (the model's data blocks take most
// of it) to one that lets eight run, every run completes as on one thread or fails for want of
// memory.
TEST_F(MachineLimits, AddressSpaceLimitsEndEachRunAsOnOneThread) {
    if (testsupport::sanitized()) GTEST_SKIP() << "the sanitizers reserve more address space than the limits";
    const Reference ref = one_thread(*this);
    int completed = 0;
    for (const char* threads : {"VORDELMAX_THREADS=3", "VORDELMAX_THREADS=8"}) {
        for (int mb = 400; mb <= 720; mb += 20) {
            SCOPED_TRACE(std::string(threads) + ", " + std::to_string(mb) + " MB");
            testsupport::write_file(at(weights_name), EARLIER);
            const testsupport::RunResult r = run("ulimit -v " + std::to_string(mb * 1024) + ";", {threads});
            expect_complete_or_out_of_memory(*this, r, ref);
            completed += r.status == 0;
        }
    }
    // The sweep reaches limits under which the run completes.
    EXPECT_GT(completed, 0);
}

// Memory that runs out: from the N-th allocation on every allocation fails, N swept over the
// whole run. On any thread count each run ends as main promises for memory exhausted, or
// completes with the bytes of one thread. (Allocations before main, the static objects of the
// process, end it before it starts, on one thread as on several; the sweep starts after them.)
TEST_F(MachineLimits, MemoryThatRunsOutAtAnyAllocationEndsTheRunAsOnOneThread) {
#ifndef VORDELMAX_FAILING_NEW
    GTEST_SKIP() << "no allocation stand-in in a sanitized build";
#else
    const Reference ref = one_thread(*this);
    // The loader splits LD_PRELOAD at blanks: the stand-in is preloaded by a name without one,
    // a copy in the run's folder (where the run starts), whatever the path of the build.
    fs::copy_file(VORDELMAX_FAILING_NEW, at("failing_new.so"));
    const auto failing_from = [&](long long n, const char* threads) {
        testsupport::write_file(at(weights_name), EARLIER);
        return run("", {"LD_PRELOAD=./failing_new.so", "VORDELMAX_FAIL_NEW_AT=" + std::to_string(n), threads});
    };
    long long first = 1;
    while (first < 1000 && failing_from(first, "VORDELMAX_THREADS=1").status != 1) ++first;
    ASSERT_LT(first, 1000) << "no allocation of main fails";
    for (const char* threads : {"VORDELMAX_THREADS=1", "VORDELMAX_THREADS=4"}) {
        // Up to the first allocation past the end of the run: two runs in a row complete.
        int completed_in_a_row = 0;
        for (long long n = first; completed_in_a_row < 2; n += 97) {
            SCOPED_TRACE(std::string(threads) + ", failing from allocation " + std::to_string(n));
            ASSERT_LT(n, 1000000) << "the run never completes";
            const testsupport::RunResult r = failing_from(n, threads);
            expect_complete_or_out_of_memory(*this, r, ref);
            completed_in_a_row = r.status == 0 ? completed_in_a_row + 1 : 0;
            if (::testing::Test::HasFailure()) return;
        }
    }
#endif
}
