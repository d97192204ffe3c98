// Input that asks for a routine not built yet: every such run stops with one message shape that
// names the routine, and a failure status. Each case is the driver's own model input with one
// change, run as a whole model call.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "model/control/wqmain.hpp"
#include "test_support.hpp"

namespace {

using Lines = std::vector<std::string>;

// Index of the first line that starts with `prefix`.
std::size_t line_of(const Lines& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    ADD_FAILURE() << "no line " << prefix;
    return 0;
}

void insert_before(Lines& lines, const std::string& prefix, const std::string& line) {
    lines.insert(lines.begin() + std::ptrdiff_t(line_of(lines, prefix)), line);
}

// The first of the five tracers of the constituent file becomes a constituent of `type`; the
// other four stay arbitrary constituents.
void first_constituent_of_type(Lines& zqk, const std::string& type) {
    zqk[line_of(zqk, "Type")] = "Type    " + type + "    1    1    1    1";
    const std::size_t first = line_of(zqk, "ARBCON1A");
    zqk.erase(zqk.begin() + std::ptrdiff_t(first), zqk.begin() + std::ptrdiff_t(first + 2));
}

struct Case {
    const char* input;    // what the input asks for, as the message names it
    const char* routine;  // the routine named
    std::function<void(Lines& control, Lines& zqk)> change;
};

TEST(NotBuilt, InputThatAsksForARoutineNotBuiltStopsNamingIt) {
    const std::vector<int32_t> stations = {189, 725, 1787, 2687, 3627};
    const Case cases[] = {
        {"a CSS1 line", "SPROP", [](Lines&, Lines& z) { insert_before(z, "ENDGLOBA", "CSS1"); }},
        {"cohesive sediment", "BED", [](Lines&, Lines& z) { first_constituent_of_type(z, "12"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        testsupport::ScratchDir dir{"not_built"};
        dir.enter();
        std::filesystem::copy_file(testsupport::data_path("reference/triangles/grid.bin"), dir.path() / "grid.bin");
        std::ostringstream console;
        io::set_console(nullptr, &console);
        driver::CardImages cards;
        driver::WRTZQKFIL();
        driver::BLDCTL(cards, "grid.bin");
        driver::write_control_file(cards, 1, stations);
        Lines control = testsupport::crlf_lines(testsupport::read_file("w0.txt"));
        Lines zqk = testsupport::crlf_lines(testsupport::read_file("noDecay5.zqk"));
        c.change(control, zqk);
        testsupport::write_file("w0.txt", testsupport::crlf_text(control));
        testsupport::write_file("noDecay5.zqk", testsupport::crlf_text(zqk));

        const int status = testsupport::outcome_of([] { model::WQMAIN(); }).status;
        io::close_all();
        io::set_console(nullptr, nullptr);

        EXPECT_EQ(status, 1);
        const std::string error = std::string(" ERROR -- ") + c.input + " needs " + c.routine +
                                  ", which is not built in this version\n STOP in " + c.routine + "\n";
        EXPECT_NE(console.str().find(error), std::string::npos) << console.str().substr(0, 2000);
        std::string listing_error = error;
        listing_error.replace(listing_error.find('\n'), 1, "\r\n");
        listing_error.replace(listing_error.rfind('\n'), 1, "\r\n");
        EXPECT_NE(testsupport::read_file("init_weights.OUT").find(listing_error), std::string::npos);
    }
}

}  // namespace
