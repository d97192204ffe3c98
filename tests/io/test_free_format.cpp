// Free-format lines: layout of numbers and texts on 80 columns; blank/comma separated input.
#include <gtest/gtest.h>

#include <sstream>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "test_support.hpp"

namespace {

// Checks free-format output and input by pointing the console at string streams. The console is
// shared state holding pointers to streams local to a test or helper, so it is reset with null
// pointers before those streams die. Output cases capture one written record as text; input cases
// issue several reads on one stream, and each read depends on which lines the earlier ones used
// up.
std::string free_out(const io::Items& items) {
    std::ostringstream out;
    io::set_console(nullptr, &out);
    io::write_free(io::CONSOLE_OUT, items);
    io::set_console(nullptr, nullptr);
    return out.str();
}

TEST(FreeFormatOutput, NumberFieldsAndTexts) {
    using sv = std::string_view;
    // An integer takes 12 columns, its leading blanks included, and a text gets a blank before it
    // at the line start or after a number, but not after another text. Reals switch to exponent
    // form by size: 9999999 and 0.1 stay fixed, while 1.0e7, 0.001 and zero do not.
    struct C {
        io::Items items;
        const char* want;
    } cases[] = {
        {io::Items{sv("NODES = "), int32_t(12)}, " NODES =           12\n"},
        {io::Items{int32_t(-5)}, "          -5\n"},
        {io::Items{1.0f}, "   1.000000    \n"},
        {io::Items{12345.6f}, "   12345.60    \n"},
        {io::Items{0.001f}, "  1.0000000E-03\n"},
        {io::Items{0.0f}, "  0.0000000E+00\n"},
        {io::Items{-0.1f}, " -0.1000000    \n"},
        {io::Items{9999999.0f}, "   9999999.    \n"},
        {io::Items{1.0e7f}, "  1.0000000E+07\n"},
        {io::Items{1.0}, "   1.00000000000000     \n"},
        {io::Items{1.0e-3}, "  1.000000000000000E-003\n"},
        {io::Items{sv(" ")}, "  \n"},
        {io::Items{sv("AB"), sv("CD")}, " ABCD\n"},
        {io::Items{sv("RUN: "), int32_t(1), sv(" OF "), int32_t(2)}, " RUN:            1  OF            2\n"},
        {io::Items{int32_t(3), sv("X")}, "           3 X\n"},
        {io::Items{}, "\n"},
    };
    for (const C& c : cases) EXPECT_EQ(free_out(c.items), c.want);
}

TEST(FreeFormatOutput, WrapsAt80Columns) {
    io::Items nums;
    for (int i = 0; i < 7; ++i) nums << int32_t(i);
    // Six integers fill 72 columns; the seventh starts a new line that begins with a blank.
    std::string want;
    // Eleven blanks and one digit make 12 columns; a seventh field would need 84.
    for (int i = 0; i < 6; ++i) want += "           " + std::to_string(i);
    want += "\n            6\n";
    EXPECT_EQ(free_out(nums), want);
    // A text longer than the room left is split; the continuation begins with a blank.
    std::string t(100, 'x');
    // The leading blank leaves room for 79 characters, so 21 of the 100 carry over.
    EXPECT_EQ(free_out(io::Items{std::string_view(t)}),
              " " + std::string(79, 'x') + "\n " + std::string(21, 'x') + "\n");
    std::string t2(70, 'y');
    // The integer's 12 columns and the separating blank leave 67, so 3 of the 70 carry over.
    EXPECT_EQ(free_out(io::Items{int32_t(1), std::string_view(t2)}),
              "           1 " + std::string(67, 'y') + "\n " + std::string(3, 'y') + "\n");
}

TEST(FreeFormatInput, ValuesFromWholeLines) {
    std::istringstream in("grid.bin  more ignored\n 3, 4.5\n\n7\n a,,b\nfoo\n");
    io::set_console(&in, nullptr);
    std::string name(60, ' ');
    // Takes one value, yet uses up the whole line: the next read starts at the 3.
    io::read_free(io::CONSOLE_IN, io::Targets{io::text(name, 60)});
    EXPECT_EQ(name, io::fixed("grid.bin", 60));
    int32_t n = 0, m = 0;
    float x = 0;
    io::read_free(io::CONSOLE_IN, io::Targets{&n, &x, &m});  // goes on over an empty line
    EXPECT_EQ(n, 3);
    EXPECT_EQ(x, 4.5f);
    EXPECT_EQ(m, 7);
    std::string a(2, '?'), b(2, '?'), c(2, '?');
    // A recognisable value, so that an item left alone can be told from one filled with blanks.
    b = "kk";
    io::read_free(io::CONSOLE_IN, io::Targets{io::text(a, 2), io::text(b, 2), io::text(c, 2)});
    EXPECT_EQ(a, "a ");
    EXPECT_EQ(b, "kk");  // an empty value between two commas leaves the item as it was
    EXPECT_EQ(c, "b ");
    EXPECT_EQ(io::try_read_free(io::CONSOLE_IN, io::Targets{&n}), io::ReadStatus::Error);  // "foo"
    // The failed read has already used up the "foo" line, so nothing is left here.
    EXPECT_EQ(io::try_read_free(io::CONSOLE_IN, io::Targets{&n}), io::ReadStatus::EndOfFile);
    io::set_console(nullptr, nullptr);
}

TEST(FreeFormatInput, ErrorsEndTheRun) {
    std::istringstream in("1.5\n");
    io::set_console(&in, nullptr);
    int32_t n = 0;
    EXPECT_EQ(testsupport::outcome_of([&] { io::read_free(io::CONSOLE_IN, io::Targets{&n}); }).status, 59);
    // The 1.5 that an integer cannot take was consumed by the failed read, so the same call now
    // meets the end of input and the status changes from 59 to 24.
    EXPECT_EQ(testsupport::outcome_of([&] { io::read_free(io::CONSOLE_IN, io::Targets{&n}); }).status, 24);
    io::set_console(nullptr, nullptr);
}

}  // namespace
