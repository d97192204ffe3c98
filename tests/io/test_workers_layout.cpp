// The worker pool seen from code built with the other setting of NDEBUG than its library (a
// test or a tool built with other flags): its members are where the library put them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#ifdef NDEBUG
#undef NDEBUG
#else
#define NDEBUG
#endif
#include "io/workers.hpp"

namespace {

TEST(WorkerPoolLayout, CodeBuiltWithTheOtherDebugSettingSeesThePoolsMembers) {
    io::WorkerPool pool(2);
    EXPECT_EQ(pool.workers(), 2);
    constexpr int32_t COUNT = 50;
    std::vector<std::atomic<int>> runs(COUNT);
    io::WorkerPool::Batch batch = pool.start(COUNT, [&](int32_t p) { ++runs[std::size_t(p)]; });
    EXPECT_TRUE(batch.wait_for(COUNT - 1));
    batch.wait();
    for (int32_t p = 0; p < COUNT; ++p) EXPECT_EQ(runs[std::size_t(p)].load(), 1) << "piece " << p;
}

}  // namespace
