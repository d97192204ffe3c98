// F, E and G output fields and the free-format number fields checked against exact decimal
// rounding computed independently (Python's decimal module) for many random reals.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "test_support.hpp"

namespace {

// Runs thousands of reals through the output fields and compares each text with the one an
// external Python program gives for the same bits. A table row names a field by code, width,
// decimals and scale factor; F, E and G go through a format description, while R and D stand for a
// free-format line holding one 4-byte or 8-byte real. Inputs and texts are collected in the same
// order, so the program's output lines are matched to them purely by position.
struct Field {
    char code;
    int w, d, k;
};

TEST(FormatOracle, FixedAndExponentFieldsMatchExactDecimalRounding) {
    const Field fields[] = {{'F', 10, 4, 0},  {'F', 8, 2, 0},  {'F', 14, 7, 0}, {'F', 6, 0, 0},  {'F', 5, 3, 0},
                            {'E', 11, 3, 0},  {'E', 12, 4, 1}, {'E', 15, 7, 1}, {'E', 16, 6, 2}, {'E', 24, 15, 1},
                            {'E', 10, 4, -1}, {'G', 12, 4, 0}, {'G', 15, 7, 0}, {'R', 15, 7, 0}, {'D', 24, 15, 0}};
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    std::uniform_int_distribution<int> expo(-30, 30);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    for (int i = 0; i < 2500; ++i) {
        double v = unit(rng) * std::pow(10.0, expo(rng));
        if (rng() & 1) v = -v;
        values.push_back(static_cast<float>(v));  // a 4-byte real
        values.push_back(v);                      // an 8-byte real
    }
    // Halfway cases that are exact in binary, and values rounding across a power of ten.
    for (int n = -40; n <= 40; ++n) {
        // With n = 1 this is 0.125, an exact tie at the second decimal of F8.2; the halves below
        // give 0.5, a tie for F6.0.
        values.push_back(n / 8.0);
        values.push_back(n / 16.0 + 1000.0);
        values.push_back(n * 0.5);
        values.push_back(9.5 + n * 1e-7);
    }
    values.push_back(0.0);
    // F6.0 rounds this up to 100000, which needs seven characters with its point, so the carry
    // makes it too wide.
    values.push_back(99999.5);
    values.push_back(1e20);

    testsupport::ScratchDir dir("format_oracle");
    std::ostringstream in;
    std::vector<std::string> got;
    for (double value : values) {
        for (const Field& f : fields) {
            // The free-format 4-byte field writes a float: the oracle gets that float's value.
            const double v = f.code == 'R' ? static_cast<double>(static_cast<float>(value)) : value;
            uint64_t bits;
            // The bit pattern hands the value over exactly, so no decimal conversion can shift a
            // tie; 1.0 travels as 3ff0000000000000.
            std::memcpy(&bits, &v, 8);
            char line[80];
            std::snprintf(line, sizeof line, "%c %d %d %d %016" PRIx64 "\n", f.code, f.w, f.d, f.k, bits);
            in << line;
            std::string text;
            if (f.code == 'R' || f.code == 'D') {
                // A free-format line of one number is that number's field.
                std::ostringstream out;
                io::set_console(nullptr, &out);
                // The item's C++ type picks the layout, so the cast back to float selects the
                // 4-byte field.
                if (f.code == 'R') io::write_free(io::CONSOLE_OUT, io::Items{static_cast<float>(v)});
                else io::write_free(io::CONSOLE_OUT, io::Items{v});
                io::set_console(nullptr, nullptr);
                text = out.str().substr(0, out.str().size() - 1);
            } else {
                // The row {'E', 12, 4, 1} becomes "1P, E12.4"; the scale factor must precede the
                // field it applies to.
                std::string desc =
                    std::to_string(f.k) + "P, " + f.code + std::to_string(f.w) + "." + std::to_string(f.d);
                io::Format fmt(desc);
                auto l = io::format_lines(fmt, io::Items{v});
                text = l.empty() ? std::string() : l[0];
            }
            got.push_back("|" + text + "|");
        }
    }
    testsupport::write_file(dir.path() / "in.txt", in.str());
    auto r = testsupport::run_program(VORDELMAX_PYTHON,
                                      {std::string(VORDELMAX_SOURCE_DIR) + "/tests/io/decimal_oracle.py",
                                       (dir.path() / "in.txt").string(), (dir.path() / "out.txt").string()},
                                      dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream want(testsupport::read_file(dir.path() / "out.txt"));
    std::istringstream cases(in.str());
    std::string w, c;
    std::size_t i = 0, bad = 0;
    while (std::getline(want, w)) {
        std::getline(cases, c);
        ASSERT_LT(i, got.size());
        // Every mismatch is counted, but only the first ten are printed, each with its input line.
        if (got[i] != w && ++bad <= 10) ADD_FAILURE() << c << ": got " << got[i] << " want " << w;
        ++i;
    }
    // Catches output that ends early, which the loop alone would accept.
    EXPECT_EQ(i, got.size());
    EXPECT_EQ(bad, 0u);
}

}  // namespace
