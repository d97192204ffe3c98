// The program on an estuary larger than the element pass holds ahead at once: more than 4,096
// active elements, no two alike (the generator's curved, widening channel, each node moved a
// little and the bed varied from node to node), so that an element's results stored in the
// place of another's change the weights. Every thread count gives the bytes of one thread, on
// every run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver_fixtures.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

// grid.txt of the generator with node k (from 1) moved by up to a quarter metre and its bed
// between -4 and -7 m; the rest as written.
std::string varied_grid(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    long nodes = -1, k = 0;
    while (std::getline(in, line)) {
        if (nodes < 0 && line.rfind("nodes ", 0) == 0) {
            nodes = std::stol(line.substr(6));
        } else if (k < nodes) {
            ++k;
            double x = 0.0, y = 0.0, z = 0.0, bed = 0.0;
            if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &x, &y, &z, &bed) == 4) {
                const double d = double(k);
                char buf[128];
                std::snprintf(buf, sizeof buf, "%.3f %.3f %.1f %.3f", x + 0.25 * std::sin(1.7 * d),
                              y + 0.25 * std::cos(2.3 * d), z, -5.5 - 1.5 * std::sin(0.37 * d));
                line = buf;
            }
        }
        out += line + "\n";
    }
    return out;
}

// A console or log without its "PROGRAM TOOK" line, whose time differs from run to run.
std::string without_took(const std::string& text) {
    std::string out;
    for (const std::string& l : drvtest::text_lines(text))
        if (l.find("PROGRAM TOOK") == std::string::npos) out += l + "\n";
    return out;
}

struct Outputs {
    std::string console, weights, log;
    bool operator==(const Outputs&) const = default;
};

TEST(ThreadCounts, EstuaryOfMoreElementsThanThePassHoldsAheadGivesTheBytesOfOneThread) {
    testsupport::ScratchDir dir("thread_counts");
    const auto made = testsupport::run_program(
        VORDELMAX_PYTHON,
        {std::string(VORDELMAX_SOURCE_DIR) + "/tools/make_estuary.py", ".", "--cells", "140", "32", "--stations", "3"},
        dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    long nodes = 0, elements = 0;
    ASSERT_EQ(std::sscanf(made.out.c_str(), "%ld nodes, %ld elements", &nodes, &elements), 2) << made.out;
    EXPECT_GT(elements, 4096 + 32 * 4);
    testsupport::write_file(dir.path() / "grid.txt", varied_grid(testsupport::read_file(dir.path() / "grid.txt")));
    const auto written =
        testsupport::run_program(std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite", {"grid.txt", "grid.bin"}, dir.path());
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string weights_name = drvtest::text_lines(testsupport::read_file(dir.path() / "input.txt")).at(3);
    const auto run_on = [&](int threads) {
        fs::remove(dir.path() / weights_name);
        const auto r = testsupport::run_program(
            "/usr/bin/env", {"VORDELMAX_THREADS=" + std::to_string(threads), VORDELMAX_BINARY, "input.txt"},
            dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return Outputs{without_took(r.out), testsupport::read_file(dir.path() / weights_name),
                       without_took(testsupport::read_file(dir.path() / "vordelmax.log"))};
    };
    const Outputs one = run_on(1);
    ASSERT_GT(one.weights.size(), 100u);
    // The sanitizers' builds run the program many times slower and watch every access: one
    // run of each count there.
    const int runs = testsupport::sanitized() ? 1 : 3;
    for (const int threads : {4, 8, 16})
        for (int i = 0; i < runs; ++i) EXPECT_TRUE(run_on(threads) == one) << threads << " threads, run " << i;
}

}  // namespace
