// Fixed-field output: every field code, scale factors, asterisks, groups, reversion and the
// line ending where the items run out.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "io/format.hpp"
#include "io/stop.hpp"
#include "test_support.hpp"

namespace {

using io::Items;
using Lines = std::vector<std::string>;

Lines lines(const char* fmt, const Items& items) {
    io::Format f(fmt);
    return io::format_lines(f, items);
}

std::string one(const char* fmt, const Items& items) {
    Lines l = lines(fmt, items);
    EXPECT_EQ(l.size(), 1u) << fmt;
    return l.empty() ? std::string() : l[0];
}

struct Case {
    const char* fmt;
    io::Item item;
    const char* out;
};

TEST(FormatOutput, FieldCodesGolden) {
    const Case cases[] = {
        // Iw, Iw.m
        {"I5", int32_t(42), "   42"},
        {"I5", int32_t(-42), "  -42"},
        {"I5", int32_t(123456), "*****"},
        {"I3", int32_t(-100), "***"},
        {"I4.4", int32_t(1), "0001"},
        {"I6.3", int32_t(-7), "  -007"},
        {"I3.0", int32_t(0), "   "},
        {"I1", int32_t(0), "0"},
        {"I3.1", int32_t(0), "  0"},
        {"I3.3", int32_t(-5), "***"},
        {"I5", int32_t(99999), "99999"},
        {"I2", int32_t(-12), "**"},
        {"I11", std::numeric_limits<int32_t>::min(), "-2147483648"},
        {"I10", std::numeric_limits<int32_t>::min(), "**********"},
        {"I60", int32_t(7), "                                                           7"},
        {"I60.30", int32_t(7), "                                    000000000000000000000007"},  // 24 digits at most
        // Fw.d: rounding, zero before the point where there is room, asterisks
        {"F8.2", 2.345f, "    2.35"},
        {"F8.2", -0.5f, "   -0.50"},
        {"F4.3", 0.5f, ".500"},
        {"F5.3", 0.5f, "0.500"},
        {"F5.3", -0.5f, "-.500"},
        {"F8.0", 200.0f, "    200."},
        {"F3.0", 0.4f, " 0."},
        {"F5.2", 0.125, " 0.13"},  // exact tie rounds away from zero
        {"F5.2", -0.125, "-0.13"},
        {"F4.0", 2.5, "  3."},
        {"F4.0", 3.5, "  4."},
        {"F5.1", 0.25, "  0.3"},
        {"F10.4", 1234.5678f, " 1234.5677"},  // the float's own value, not its decimal text
        {"F6.2", 1000.0f, "******"},
        {"F6.2", 999.995, "******"},  // rounds up past the width
        {"F6.2", 65.0f, " 65.00"},
        {"F6.2", 0.0f, "  0.00"},
        {"F10.4", 1.0e-5, "    0.0000"},
        {"F4.0", -2.5, " -3."},
        {"F6.3", 2.0625, " 2.063"},
        {"F6.3", 1.0005, " 1.000"},  // just below the tie in binary
        {"F5.3", 0.0005, "0.001"},
        {"F4.2", 0.995, "0.99"},
        {"F3.0", 9.5, "10."},
        {"F60.1", -7.25, "                                                        -7.3"},
        {"F4.3", -0.5, "****"},
        {"F2.0", 0.4, "0."},
        {"F1.0", 0.4, "."},
        {"F2.0", -0.4, "-."},
        {"F3.2", 0.0, ".00"},
        {"F6.2", 999.994, "999.99"},
        {"F8.2", -99999.99, "********"},
        {"F8.2", -9999.99, "-9999.99"},
        {"F8.2", -0.0, "    0.00"},  // negative zero has no sign, a negative value rounding to 0 has
        {"F8.2", -0.001, "   -0.00"},
        {"F4.2", -0.004, "-.00"},
        {"F3.2", -0.004, "***"},
        {"F4.2", -0.006, "-.01"},
        {"F8.3", 5e-324, "   0.000"},  // a denormal
        {"F25.2", 1e18, "   1000000000000000000.00"},
        {"F25.2", 9.3e18, "   9300000000000000000.00"},
        {"F30.3", 1e20, "     100000000000000000000.000"},
        {"F20.1", 4503599627370497.0, "  4503599627370497.0"},
        {"F14.9", 0.1, "   0.100000000"},
        {"F15.10", 0.1, "   0.1000000000"},
        {"F12.9", 0.1f, " 0.100000001"},
        {"F8.3", 99.9995f, "  99.999"},
        {"F60.2", 7.0, "                                                        7.00"},
        {"F8.2", std::nan(""), "     NaN"},
        {"F8.2", std::numeric_limits<double>::infinity(), "     Inf"},
        {"F9.2", -std::numeric_limits<double>::infinity(), "-Infinity"},
        {"F3.2", std::numeric_limits<double>::infinity(), "Inf"},
        {"F8.2", 1e300, "********"},
        // Ew.d without scale factor
        {"E12.4", 0.000125, "  0.1250E-03"},
        {"E10.3", 1.0f, " 0.100E+01"},
        {"E9.3", 1.0f, "0.100E+01"},
        {"E8.3", 1.0f, ".100E+01"},
        {"E8.3", -1.0f, "********"},
        {"E10.3", 0.0f, " 0.000E+00"},
        {"E10.3", -12345.0f, "-0.123E+05"},
        {"E10.3", 9.9996f, " 0.100E+02"},
        {"E11.3", 1.0e100, "  0.100+101"},  // three-digit exponent drops the letter
        {"E11.3", 1.0e-100, "  0.100E-99"},
        {"E11.3", 1.0e-101, "  0.100-100"},
        {"E11.3", 1.0e-200, "  0.100-199"},
        {"E12.4E3", 1.0e5, " 0.1000E+006"},
        // Gw.d
        {"G12.4", 123.45f, "   123.4    "},
        {"G12.4", 0.1f, "  0.1000    "},
        {"G12.4", 9999.4f, "   9999.    "},
        {"G12.4", 12345.0f, "  0.1235E+05"},
        {"G12.4", 0.05f, "  0.5000E-01"},
        {"G12.4", 0.0f, "   0.000    "},
        {"G12.4", -2.5f, "  -2.500    "},
        {"G12.4", 0.099996f, "  0.1000    "},  // rounds up into the fixed range
        // Aw and A
        {"A3", std::string_view("abcdef"), "abc"},
        {"A6", std::string_view("ab"), "    ab"},
        {"A", std::string_view("ab  "), "ab  "},
        {"A4", std::string_view("abcd"), "abcd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(one(c.fmt, Items{c.item}), c.out) << c.fmt;
    }
}

TEST(FormatOutput, ScaleFactorAppliesToExponentFieldsAfterIt) {
    // 1P, E11.3 writes 1.0 as two blanks and 1.000E+00.
    EXPECT_EQ(one("1P, E11.3", Items{1.0f}), "  1.000E+00");
    EXPECT_EQ(one("1PE11.3", Items{1.0f}), "  1.000E+00");
    EXPECT_EQ(one("I5, 1P, 6E11.3", Items{int32_t(3), 1.0f, 0.125f, -2.5e-12f, 9.9995e3}),
              "    3  1.000E+00  1.250E-01 -2.500E-12  1.000E+04");
    // The scale factor does not change F fields; 0P restores the default.
    EXPECT_EQ(one("1P, F8.3, E11.3, 0P, E11.3", Items{1.5f, 1.5f, 1.5f}), "   1.500  1.500E+00  0.150E+01");
    EXPECT_EQ(one("1P, 5E12.4", Items{0.0, 1.0e-30, -7.0}), "  0.0000E+00  1.0000E-30 -7.0000E+00");
    EXPECT_EQ(one("2P, E12.4", Items{1234.5}), "  12.345E+02");
    EXPECT_EQ(one("-1P, E12.4", Items{0.5}), "  0.0500E+01");
}

TEST(FormatOutput, PositionsLiteralsAndGroups) {
    EXPECT_EQ(one("5X, A3", Items{std::string_view("abc")}), "     abc");
    EXPECT_EQ(one("'ERROR -- ', A, I8", Items{std::string_view("NODE"), int32_t(7)}), "ERROR -- NODE       7");
    EXPECT_EQ(one("'it''s'", Items{}), "it's");
    EXPECT_EQ(one("T5, 'x', T2, 'y'", Items{}), " y  x");
    EXPECT_EQ(one("A3, TR2, A1", Items{std::string_view("abc"), std::string_view("d")}), "abc  d");
    EXPECT_EQ(one("A4, T2, A1", Items{std::string_view("abcd"), std::string_view("X")}), "aXcd");
    EXPECT_EQ(one("A, 2(I3, 'x')", Items{std::string_view("r"), int32_t(1), int32_t(2)}), "r  1x  2x");
    EXPECT_EQ(one("(2I3)", Items{int32_t(1), int32_t(2)}), "  1  2");
    EXPECT_EQ(one("4HABCD, I2", Items{int32_t(5)}), "ABCD 5");
    EXPECT_EQ(lines("I2, /, I2", Items{int32_t(1), int32_t(2)}), (Lines{" 1", " 2"}));
    EXPECT_EQ(lines("'a', 2/, 'b'", Items{}), (Lines{"a", "", "b"}));
    // A, I6, A, F6.2, A: the elapsed-time and count lines of the driver.
    EXPECT_EQ(one("A, F6.2, A", Items{std::string_view(" PROGRAM TOOK "), 65.0f, std::string_view(" SEC")}),
              " PROGRAM TOOK  65.00 SEC");
    EXPECT_EQ(one("A, I6, A, F6.2, A",
                  Items{std::string_view("N="), int32_t(12), std::string_view(" T="), 1.5f, std::string_view("s")}),
              "N=    12 T=  1.50s");
}

TEST(FormatOutput, LineEndsAfterLastLiteralBeforeFirstUnusedField) {
    EXPECT_EQ(one("'N=', I3, ' M=', I3, ' END'", Items{int32_t(5)}), "N=  5 M=");
    EXPECT_EQ(one("'N=', I3, 5X, I3", Items{int32_t(5)}), "N=  5");  // a trailing move adds nothing
    EXPECT_EQ(one("'HEAD', I3", Items{}), "HEAD");
    EXPECT_EQ(one("I3, ' TAIL'", Items{int32_t(1)}), "  1 TAIL");
}

TEST(FormatOutput, ReversionRestartsAtLastTopLevelGroup) {
    // Without a group: from the beginning, one row per repetition.
    Items nodes;
    nodes << int32_t(1);
    for (int i = 1; i <= 30; ++i) nodes << int32_t(i);
    nodes << int32_t(2) << int32_t(31) << int32_t(32);
    Lines l = lines("I10, 4X, 30I5", nodes);
    ASSERT_EQ(l.size(), 2u);
    std::string row1 = "         1    ";
    for (int i = 1; i <= 30; ++i) row1 += (i < 10 ? "    " : "   ") + std::to_string(i);
    EXPECT_EQ(l[0], row1);
    EXPECT_EQ(l[1], "         2       31   32");
    // With groups: at the last top-level group, its repeat count included.
    EXPECT_EQ(lines("'H', I2, 2(I3), (' g', I2)",
                    Items{int32_t(1), int32_t(2), int32_t(3), int32_t(4), int32_t(5), int32_t(6)}),
              (Lines{"H 1  2  3 g 4", " g 5", " g 6"}));
    EXPECT_EQ(lines("'x', 3I2", Items{int32_t(1), int32_t(2), int32_t(3), int32_t(4)}), (Lines{"x 1 2 3", "x 4"}));
}

// A description of I and F codes alone (a table row) is written field by field into its line's
// columns; the same description inside a group goes through the general writer. Both give the
// same lines, line ends and line starts for every kind of value (ties, -0, values too wide, no
// number, more decimals than the exact integer form takes) and for every count of items.
TEST(FormatOutput, TableRowsAreTheGeneralWritersText) {
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();
    const std::vector<io::Item> reals = {0.0f,    -0.0f,      1.0e-45f,  0.0005f, 0.125f,       -0.004f,
                                         -0.005f, 12345.678f, 99999.99f, 1.0e10f, fnan,         -finf,
                                         finf,    0.3,        -2.675,    1.0e300, 123456789.25, 0.5f};
    const std::vector<io::Item> ints = {
        int32_t(0),      int32_t(7),     int32_t(-42),    int32_t(99999),
        int32_t(100000), int32_t(-9999), int32_t(-10000), std::numeric_limits<int32_t>::min()};
    for (const char* row : {"I5, 2F8.2, F8.2, 3F8.3", "F8.3", "I5", "I5.3, F10.0, F3.2", "2I3, F24.12, F6.1"}) {
        const io::Format flat(row);
        const io::Format grouped(std::string("1(") + row + ")");
        // The codes of the row in order, spelled out: I or F.
        std::vector<bool> is_int;
        {
            const std::string d(row);
            for (std::size_t i = 0; i < d.size(); ++i) {
                if (d[i] != 'I' && d[i] != 'F') continue;
                std::size_t b = i;
                while (b > 0 && std::isdigit(static_cast<unsigned char>(d[b - 1]))) --b;
                const int repeat = b < i ? std::stoi(d.substr(b, i - b)) : 1;
                for (int r = 0; r < repeat; ++r) is_int.push_back(d[i] == 'I');
            }
        }
        for (const std::size_t count : {std::size_t(0), std::size_t(1), is_int.size() - 1 + (is_int.size() == 1),
                                        is_int.size(), 3 * is_int.size() + 2, std::size_t(60)}) {
            io::Items items;
            std::size_t r = 0, n = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const bool integer = is_int[i % is_int.size()];
                items << (integer ? ints[n++ % ints.size()] : reals[r++ % reals.size()]);
            }
            io::TextLines a, b;
            io::append_lines(flat, items, a);
            io::append_lines(grouped, items, b);
            EXPECT_EQ(a.text, b.text) << row << ", " << count << " items";
            EXPECT_EQ(a.starts, b.starts) << row << ", " << count << " items";
        }
    }
}

TEST(FormatOutput, MismatchEndsRunWith61) {
    const char* fmts[] = {"I5", "A5", "F8.2"};
    Items bad[] = {Items{1.0f}, Items{int32_t(1)}, Items{int32_t(1)}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(testsupport::outcome_of([&] { lines(fmts[i], bad[i]); }).status, 61) << fmts[i];
    }
    // After reversion a real meets the integer field.
    EXPECT_EQ(testsupport::outcome_of([] { lines("I3, F5.1", Items{int32_t(1), 2.0f, 3.0f}); }).status, 61);
    // Items that no field can take, also when the part the description restarts at has none.
    EXPECT_THROW(lines("'only text'", Items{int32_t(1)}), io::Stop);
    EXPECT_THROW(lines("I3, ('x')", Items{int32_t(1), int32_t(2)}), io::Stop);
}

TEST(FormatOutput, WriteTextPadsAndOverflowsWith66) {
    static const io::Format f("A, I3");
    EXPECT_EQ(io::write_text(f, Items{std::string_view("ab"), int32_t(5)}, 8), "ab  5   ");
    EXPECT_EQ(testsupport::outcome_of([] {
                  io::write_text(f, Items{std::string_view("abcdef"), int32_t(5)}, 8);
              }).status,
              66);
    static const io::Format two("I2, /, I2");
    EXPECT_THROW(io::write_text(two, Items{int32_t(1), int32_t(2)}, 10), io::Stop);
}

TEST(FormatOutput, BadDescriptionIsAnError) {
    for (const char* bad : {"I", "F8", "Q5", "(I5", "I5)", "'abc", "0I5"}) {
        EXPECT_THROW(io::Format f(bad), io::Stop) << bad;
    }
}

}  // namespace
