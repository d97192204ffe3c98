// Fixed-field input: implied decimals, blanks, exponents, text fields, short lines, errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "io/format.hpp"
#include "io/stop.hpp"
#include "test_support.hpp"

namespace {

int stop_status(const std::function<void()>& f) { return testsupport::outcome_of(f).status; }

TEST(FieldInput, IntegerFields) {
    struct C {
        const char* text;
        int32_t want;
    } cases[] = {
        {"        ", 0}, {"      42", 42},           {"  -42   ", -42}, {"   1 2  ", 12},
        {"+7      ", 7}, {"-2147483648", INT32_MIN}, {"", 0},
    };
    static const io::Format f("I8");
    static const io::Format wide("I11");
    for (const C& c : cases) {
        int32_t v = 99;
        io::read_text(c.text, std::string(c.text).size() > 8 ? wide : f, io::Targets{&v});
        EXPECT_EQ(v, c.want) << '"' << c.text << '"';
    }
    for (const char* bad : {"   1.0  ", "  12a   ", "  - 1 - ", "99999999999"}) {
        int32_t v = 0;
        EXPECT_EQ(io::try_read_text(bad, wide, io::Targets{&v}), io::ReadStatus::Error) << bad;
        EXPECT_EQ(stop_status([&] { io::read_text(bad, wide, io::Targets{&v}); }), 64) << bad;
    }
}

TEST(FieldInput, RealFieldsImpliedDecimalsAndExponents) {
    struct C {
        const char* fmt;
        const char* text;
        double want;
    } cases[] = {
        {"F8.0", "        ", 0.0},       {"F8.2", "     150", 1.50},  {"F8.2", "    150.", 150.0},
        {"F8.0", "     200", 200.0},     {"F8.2", "     200", 2.00},  {"F8.5", "    2.00", 2.0},
        {"F8.2", "  1 5 0 ", 1.50},      {"F8.0", "  -3.25 ", -3.25}, {"F8.0", "1.5E3   ", 1500.0},
        {"F8.0", "1.5D-2  ", 0.015},     {"F8.0", "1.5e+2  ", 150.0}, {"F8.0", "  1.5-2 ", 0.015},
        {"F8.0", "  2.5+1 ", 25.0},      {"F8.2", "   15E1 ", 1.5},   {"E12.4", "  0.1250E-03", 0.000125},
        {"G10.3", "     12345", 12.345}, {"F8.3", "    .5  ", 0.5},   {"F8.0", "-.5     ", -0.5},
        {"F8.0", "1.0E 2  ", 100.0},
    };
    for (const C& c : cases) {
        io::Format f(c.fmt);
        double d = -1;
        float x = -1;
        io::read_text(c.text, f, io::Targets{&d});
        io::read_text(c.text, f, io::Targets{&x});
        EXPECT_DOUBLE_EQ(d, c.want) << c.fmt << " \"" << c.text << '"';
        EXPECT_EQ(x, static_cast<float>(c.want)) << c.fmt << " \"" << c.text << '"';
    }
    // A 4-byte target is rounded once from the decimal text, not through an 8-byte value.
    float x = 0;
    io::read_text("1.00000005960464477539062500001", io::Format("F40.0"), io::Targets{&x});
    EXPECT_EQ(x, std::nextafter(1.0f, 2.0f));
    for (const char* bad : {"  1.2.3 ", "   abc  ", "  1.5E  ", "    .   ", "  1,5   ", "  +-1   "}) {
        double d = 0;
        EXPECT_EQ(stop_status([&] { io::read_text(bad, io::Format("F8.0"), io::Targets{&d}); }), 64) << bad;
    }
}

TEST(FieldInput, RealFieldsRoundTripShortestDecimalTexts) {
    // Any text that names a float (double) exactly enough reads back as that very value: the
    // shortest round-trip text and a fixed-point text of the same value, with implied decimals.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> ex(-12, 12);
    static const io::Format f24("F24.0"), f24_3("F24.3"), f32("F32.0");
    for (int i = 0; i < 20000; ++i) {
        const double d = mant(rng) * std::pow(10.0, ex(rng)) * ((i & 1) ? -1 : 1);
        const float x = static_cast<float>(d);
        char b[64];
        float xr = 0;
        double dr = 0;
        std::snprintf(b, sizeof b, "%.9g", x);
        io::read_text(b, f24, io::Targets{&xr});
        ASSERT_EQ(xr, x) << b;
        std::snprintf(b, sizeof b, "%.17g", d);
        io::read_text(b, f32, io::Targets{&dr});
        ASSERT_EQ(dr, d) << b;
        // A whole number of thousandths typed without a point: the last three digits are the fraction.
        const long long k = static_cast<long long>(d * 1000.0) % 100000000LL;
        char typed[32];
        std::snprintf(typed, sizeof typed, "%lld", k);
        io::read_text(typed, f24_3, io::Targets{&dr});
        io::read_text(typed, f24_3, io::Targets{&xr});
        std::snprintf(b, sizeof b, "%lldE-3", k);
        ASSERT_EQ(dr, std::strtod(b, nullptr)) << typed;
        ASSERT_EQ(xr, std::strtof(b, nullptr)) << typed;
    }
}

TEST(FieldInput, TextFieldsAndPositions) {
    static const io::Format card("A8, A72");
    std::string id(8, ' '), data(72, ' ');
    io::read_text("GE      12 34", card, io::Targets{io::text(id, 8), io::text(data, 72)});
    EXPECT_EQ(id, "GE      ");
    EXPECT_EQ(data, "12 34" + std::string(67, ' '));  // short line padded with blanks
    // Aw into a shorter variable takes the rightmost characters; into a longer one pads.
    std::string s3(3, '?'), s6(6, '?');
    io::read_text("abcdef", io::Format("A6"), io::Targets{io::text(s3, 3)});
    EXPECT_EQ(s3, "def");
    io::read_text("abc", io::Format("A3"), io::Targets{io::text(s6, 6)});
    EXPECT_EQ(s6, "abc   ");
    std::string name(8, ' '), unit(8, ' ');
    io::read_text("SALINITY  PPT", io::Format("A8, 2X, A8"), io::Targets{io::text(name, 8), io::text(unit, 8)});
    EXPECT_EQ(name, "SALINITY");
    EXPECT_EQ(unit, "PPT     ");
    int32_t a = 0, b = 0;
    io::read_text("123456789", io::Format("T7, I2, T2, I2"), io::Targets{&a, &b});
    EXPECT_EQ(a, 78);
    EXPECT_EQ(b, 23);
    io::read_text("123456789", io::Format("2X, I2, TR1, I2"), io::Targets{&a, &b});
    EXPECT_EQ(a, 34);
    EXPECT_EQ(b, 67);
    // Data part of a card read again as I8 and 8F8.0.
    int32_t n = 0;
    float v[8] = {};
    io::read_text("       3     1.5    -2.0", io::Format("I8, 8F8.0"), io::Targets{&n}.add(v, 8));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -2.0f);
    EXPECT_EQ(v[7], 0.0f);
}

TEST(FieldInput, DescriptionPastTheTextVariableEndsWith24) {
    int32_t a = 0, b = 0;
    static const io::Format slash("I2, /, I2");
    EXPECT_EQ(io::try_read_text(" 1 2", slash, io::Targets{&a, &b}), io::ReadStatus::EndOfFile);
    EXPECT_EQ(stop_status([&] { io::read_text(" 1 2", slash, io::Targets{&a, &b}); }), 24);
    // Items outlasting the description go on to the next line: also past the end.
    EXPECT_EQ(stop_status([&] { io::read_text(" 1 2", io::Format("I2"), io::Targets{&a, &b}); }), 24);
    // More targets than a description without a restartable field can fill.
    EXPECT_EQ(stop_status([&] { io::read_text(" 1 2", io::Format("I2, (2X)"), io::Targets{&a, &b}); }), 61);
    // Wrong target kind.
    float x;
    EXPECT_EQ(stop_status([&] { io::read_text(" 1", io::Format("I2"), io::Targets{&x}); }), 61);
}

TEST(FieldInput, ReadFieldsTakesSuccessiveLines) {
    struct Src {
        std::vector<std::string> l;
        std::size_t i = 0;
    } src{{" 1 2", " 3 4", " 5"}};
    auto next = [](void* c, std::string& line) {
        auto* s = static_cast<Src*>(c);
        if (s->i == s->l.size()) return false;
        line = s->l[s->i++];
        return true;
    };
    int32_t v[5] = {};
    // I2 reverts to the start: one value per line; the rest of each line is ignored.
    EXPECT_EQ(io::read_fields(io::Format("I2"), io::Targets{}.add(v, 3), next, &src), io::ReadStatus::Ok);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 5);
    src.i = 0;
    EXPECT_EQ(io::read_fields(io::Format("2I2"), io::Targets{}.add(v, 5), next, &src), io::ReadStatus::Ok);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(v[4], 5);
}

}  // namespace
