// The elapsed-time clock: measured from the first call of the process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "model/input/elapsed.hpp"

namespace {

using namespace model;

TEST(Elapsed, MeasuresFromTheFirstCallOfTheProcess) {
    float t1 = -1.0f, t2 = -1.0f, t3 = -1.0f;
    ELAPSED(t1);
    EXPECT_GE(t1, 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ELAPSED(t2);
    EXPECT_GE(t2 - t1, 0.025f);
    ELAPSED(t3);
    EXPECT_GE(t3, t2);  // the origin stays put
}

}  // namespace
