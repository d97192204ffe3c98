// Test runner: the program's numerical mode is set before any test runs.
#include <gtest/gtest.h>

#include "io/platform.hpp"

int main(int argc, char** argv) {
    io::set_numerical_mode();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
