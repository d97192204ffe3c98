// Upper-casing and the trimming of leading blanks of the record layer.
#include <gtest/gtest.h>

#include <string>

#include "io/upcase.hpp"

namespace {

TEST(Upcase, ChangesOnlyLowerCaseLetters) {
    std::string s = "w0.brs";
    io::UPCASE(s);
    EXPECT_EQ(s, "W0.BRS");
    // The backquote and the braces border a..z in ASCII and must stay, as must the byte 0xE9; the
    // z behind it shows that the scan goes on past such a byte.
    std::string t = "aZ09 _-~{}`\xe9z";
    io::UPCASE(t);
    EXPECT_EQ(t, "AZ09 _-~{}`\xe9Z");
}

TEST(Lstrip, DropsLeadingBlanksAndFitsTheLength) {
    EXPECT_EQ(io::LSTRIP("   abc", 5), "abc  ");
    // Blanks go before the cut: cutting to 3 first would leave only "a" of the text.
    EXPECT_EQ(io::LSTRIP("  abcdef", 3), "abc");
    EXPECT_EQ(io::LSTRIP("    ", 2), "  ");
    EXPECT_EQ(io::LSTRIP("a b ", 4), "a b ");
}

// A count of zero or less changes nothing, and one beyond the text, 9 for five characters, ends
// with it.
TEST(Upcasen, OnlyTheFirstNLettersBecomeCapitals) {
    struct Case {
        const char* in;
        int n;
        const char* out;
    };
    const Case cases[] = {
        {"type ", 5, "TYPE "}, {"pass1x", 4, "PASS1x"}, {"abc", 0, "abc"}, {"abc", -2, "abc"}, {"a-z{}", 9, "A-Z{}"}};
    for (const Case& c : cases) {
        std::string s = c.in;
        io::UPCASEN(s, c.n);
        EXPECT_EQ(s, c.out) << c.in << " " << c.n;
    }
}

}  // namespace
