// End to end on the three reference grids whose weights were computed independently: the program
// runs as a user runs it, in a scratch directory, and must reproduce every weight.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

using WeightTable = std::map<std::pair<int, int>, double>;  // (polygon, station) -> weight

// Keys each weight by polygon and station. A line that does not scan as two integers and a number
// is skipped without a message, and a pair listed twice keeps its last weight.
WeightTable expected_weights(const fs::path& csv) {
    WeightTable t;
    std::istringstream in(testsupport::read_file(csv));
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        int p = 0, s = 0;
        double w = 0;
        if (std::sscanf(line.c_str(), "%d,%d,%lf", &p, &s, &w) == 3) t[{p, s}] = w;
    }
    return t;
}

// The comma lines of a weights file: polygon, one weight per station, the node count.
WeightTable written_weights(const std::string& text, int npoly) {
    WeightTable t;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // station names
    // Reading stops after npoly lines or at the end of the text. Whatever follows the polygon
    // lines is not parsed, which matters because stoi and stod throw on text that is no number.
    for (int i = 0; i < npoly && std::getline(in, line); ++i) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, ',')) fields.push_back(f);
        int p = std::stoi(fields.at(0));
        // Field 0 is the polygon and the last field the node count, so stations run from 1 to size
        // - 2. "3,0.25,0.75,120" has four fields and gives {3,1} = 0.25 and {3,2} = 0.75.
        for (std::size_t s = 1; s + 1 < fields.size(); ++s) t[{p, int(s)}] = std::stod(fields[s]);
    }
    return t;
}

class ReferenceCase : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ReferenceCase, ReproducesIndependentlyComputedWeights) {
    const fs::path src = testsupport::data_path("reference/" + GetParam());
    testsupport::ScratchDir dir("reference-" + GetParam());
    // The run works on copies, so what it writes stays out of the reference data. The expected
    // weights are read from the source directory.
    for (const char* f : {"grid.bin", "sta.txt", "poly.txt", "input.txt"}) fs::copy_file(src / f, dir.path() / f);

    auto r = testsupport::run_program(VORDELMAX_BINARY, {"input.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    WeightTable want = expected_weights(src / "expected-weights.csv");
    int npoly = 0;
    // The highest polygon number serves as the number of lines to read, which holds while polygons
    // are numbered from 1 without gaps.
    for (const auto& [key, w] : want) npoly = std::max(npoly, key.first);
    WeightTable got = written_weights(testsupport::read_file(dir.path() / "weights.out"), npoly);
    // Equal sizes, together with every wanted key being found below, mean that no extra weight
    // goes unnoticed.
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [key, w] : want) {
        ASSERT_TRUE(got.count(key)) << "polygon " << key.first << " station " << key.second;
        EXPECT_NEAR(got[key], w, 2e-4) << "polygon " << key.first << " station " << key.second;
    }

    std::string log = testsupport::read_file(dir.path() / "vordelmax.log");
    EXPECT_NE(log.find("PROGRAM EXITED NORMALLY"), std::string::npos);
    for (const char* f : {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "noDecay5.zqk"})
        EXPECT_FALSE(fs::exists(dir.path() / f)) << f << " left behind";
}

INSTANTIATE_TEST_SUITE_P(Grids, ReferenceCase, ::testing::Values("triangles", "mixed", "projected"));
