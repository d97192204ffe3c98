// Ways a run ends: exit statuses and messages of the stops, and the operator pause.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "test_support.hpp"

namespace {

using testsupport::outcome_of;

// A numeric stop exits with the low byte of its code, 7001 - 27 * 256 = 89, while its message
// keeps the whole number; 7936 = 31 * 256 leaves 0 there and gives 255 instead. Text and plain
// stops give 0, their error forms 1.
TEST(Stop, StatusesAndMessages) {
    struct C {
        std::function<void()> f;
        int status;
        const char* message;
    } cases[] = {
        {[] { io::stop_code(7001); }, 89, "7001"},
        {[] { io::stop_code(9); }, 9, "9"},
        {[] { io::stop_code(7936); }, 255, "7936"},  // low byte 0 must not look like success
        {[] { io::stop_code(256); }, 255, "256"},
        {[] { io::stop_text("NO CONVERGENCE"); }, 0, "NO CONVERGENCE"},
        {[] { io::stop_text_error("BAD CARD"); }, 1, "BAD CARD"},
        {[] { io::stop_plain(); }, 0, ""},
        {[] { io::stop_plain_error(); }, 1, ""},
    };
    for (const C& c : cases) {
        const testsupport::Outcome s = outcome_of(c.f);
        EXPECT_EQ(s.status, c.status) << c.message;
        EXPECT_EQ(s.message, c.message);
    }
    const testsupport::Outcome e =
        outcome_of([] { io::error_termination(io::IoError::InputConversion, 12, "w0.txt  "); });
    EXPECT_EQ(e.status, 64);
    EXPECT_NE(e.message.find("64"), std::string::npos);
    EXPECT_NE(e.message.find("CONVERSION"), std::string::npos);
    EXPECT_NE(e.message.find("CHANNEL 12"), std::string::npos);
    // The name is passed with two trailing blanks; the closing quote right after "txt" shows they
    // are trimmed.
    EXPECT_NE(e.message.find("\"w0.txt\""), std::string::npos);
}

// The prompt is shown once at the start and again after each non-empty line: two typed commands
// before the empty line make three prompts, and "anything" without a line end makes two.
TEST(Stop, PauseIgnoresTypedLinesUntilAnEmptyOne) {
    struct C {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"\n", "PRESS ENTER\n"},
        {"del *.*\nrm -rf x\n\nafter\n", "PRESS ENTER\nPRESS ENTER\nPRESS ENTER\n"},
        {"anything", "PRESS ENTER\nPRESS ENTER\n"},  // end of input also ends the pause
        {"", "PRESS ENTER\n"},
    };
    for (const C& c : cases) {
        std::istringstream in(c.typed);
        std::ostringstream out;
        io::set_console(&in, &out);
        io::pause("PRESS ENTER");
        // The console was given pointers to this pass's own streams, so it is reset before they go
        // out of scope.
        io::set_console(nullptr, nullptr);
        EXPECT_EQ(out.str(), c.shown) << c.typed;
    }
    // The line after the empty one is still there for the next read.
    std::istringstream in("x\n\nafter\n");
    io::set_console(&in, nullptr);
    std::ostringstream sink;
    io::set_console(&in, &sink);
    io::pause("P");
    std::string l;
    ASSERT_TRUE(io::read_line(io::CONSOLE_IN, l));
    EXPECT_EQ(l, "after");
    io::set_console(nullptr, nullptr);
}

}  // namespace
