// The relay of the companion thread when a run stops: a job that stops reaches the caller at
// its finish, once it has ended; a caller that stops leaves the job abandoned, and the relay's
// end returns once the job has seen it. Either way the next job runs. Each with a job that
// sleeps while it waits for a result and with one that waits awake longer than any test (a wait
// that missed a result, the finish or the abandonment would hang the test).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "io/stop.hpp"
#include "model/common/threads.hpp"
#include "model/solver/parallel/relay.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "test_support.hpp"

namespace {

using model::Relay;

const std::chrono::microseconds LINGERS[] = {std::chrono::microseconds(0), std::chrono::hours(1)};

// A job that takes the results in turn until they end; returns how many it took.
int32_t take_all(Relay& r) {
    int32_t i = 0;
    while (r.await(i)) ++i;
    return i;
}

// A relay's next job takes every result.
void expect_next_job_runs() {
    Relay relay;
    int32_t taken = -1;
    relay.start([&taken](Relay& r) { taken = take_all(r); });
    for (int32_t n = 1; n <= 100; ++n) relay.publish(n);
    relay.finish(100);
    EXPECT_EQ(taken, 100);
}

// The job runs on the companion thread: the caller finishes only once it has started there, so
// the stop is carried from that thread (a job not started by the finish would run on the caller).
TEST(Relay, JobThatStopsReachesTheCallerAtItsFinish) {
    const model::ThreadCount several(4);  // a companion thread whatever the machine has
    ASSERT_EQ(model::companion_pool().workers(), 1);
    for (int round = 0; round < 4; ++round) {
        const std::chrono::microseconds linger = LINGERS[round % 2];
        SCOPED_TRACE(std::to_string(round) + ", awake for " + std::to_string(linger.count()) + " us");
        std::atomic<bool> started{false}, ended{false};
        std::atomic<bool> on_caller{true};
        const std::thread::id caller = std::this_thread::get_id();
        const testsupport::Outcome o = testsupport::outcome_of([&] {
            Relay relay;
            relay.start(
                [&](Relay& r) {
                    on_caller = std::this_thread::get_id() == caller;
                    started = true;
                    const int32_t taken = take_all(r);
                    ended = true;
                    if (taken == 40) io::stop_code(7040);
                },
                linger);
            while (!started.load()) std::this_thread::yield();
            for (int32_t n = 1; n <= 40; ++n) relay.publish(n);
            relay.finish(40);
        });
        EXPECT_FALSE(on_caller.load());
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.message, "7040");
        EXPECT_TRUE(ended.load());
        expect_next_job_runs();
    }
}

TEST(Relay, CallerThatStopsLeavesOnceTheJobHasSeenItAbandoned) {
    const model::ThreadCount several(4);  // a companion thread whatever the machine has
    for (const std::chrono::microseconds linger : LINGERS) {
        SCOPED_TRACE("awake for " + std::to_string(linger.count()) + " us");
        std::atomic<int> state{0};  // 1: the job waits for a result that never comes; 2: it has ended
        const testsupport::Outcome o = testsupport::outcome_of([&] {
            Relay relay;
            relay.start(
                [&state](Relay& r) {
                    state = 1;
                    EXPECT_FALSE(r.await(10));
                    EXPECT_TRUE(r.abandoned());
                    state = 2;
                },
                linger);
            relay.publish(3);
            while (state.load() == 0) std::this_thread::yield();
            io::stop_text_error("THE CALLER STOPS");
        });
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(state.load(), 2);
        expect_next_job_runs();
    }
}

}  // namespace
