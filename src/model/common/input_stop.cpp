#include "model/common/input_stop.hpp"

#include <string>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"

namespace model {

namespace {

// The error line and "STOP in <routine>" on the listing when it is open and on the console,
// then the stop with a failure status. `write` writes the error line on a channel.
template <class Write>
[[noreturn]] void stop_with(Write write, std::string_view routine) {
    const std::string stop = "STOP in " + std::string(routine);
    const int listing = BLK1.LOUT;
    for (int ch : {listing, io::CONSOLE_OUT}) {
        if (ch == listing && (ch <= 0 || !io::is_open(ch))) continue;
        write(ch);
        io::write_free(ch, io::Items{std::string_view(stop)});
    }
    io::stop_plain_error();
}

template <class T>
[[noreturn]] void range_stop_of(InputSite at, std::string_view what, T value) {
    const std::string error = "ERROR -- " + std::string(at.source) + ": " + std::string(what) + " OUT OF RANGE:";
    stop_with([&](int ch) { io::write_free(ch, io::Items{std::string_view(error), value}); }, at.routine);
}

}  // namespace

void range_stop(InputSite at, std::string_view what, int32_t value) { range_stop_of(at, what, value); }

void range_stop(InputSite at, std::string_view what, float value) { range_stop_of(at, what, value); }

void range_stop(InputSite at, std::string_view what, double value) { range_stop_of(at, what, value); }

void input_error(std::string_view routine, std::string_view error) {
    // One line however long the text: the free-format writer would split it at 80 columns.
    const std::string line = " ERROR -- " + std::string(error);
    stop_with([&](int ch) { io::write_line(ch, line); }, routine);
}

}  // namespace model
