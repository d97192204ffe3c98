/*
 * Sends each message to the console first and then to the log; the error report also closes the
 * log before it ends the run.
 */
#include "driver/console_log.hpp"

#include "io/channels.hpp"
#include "io/stop.hpp"

namespace driver {

void both_free(int log, const io::Items& items) {
    io::write_free(io::CONSOLE_OUT, items);
    io::write_free(log, items);
}

void both_fixed(int log, const io::Format& f, const io::Items& items) {
    io::write(io::CONSOLE_OUT, f, items);
    io::write(log, f, items);
}

void error_report(int log, std::string_view message, std::string_view error_line) {
    for (std::string_view line : {std::string_view("********** ERROR **********"), message}) {
        io::write_free(io::CONSOLE_OUT, {line});
        // A failure before the log is open still reaches the console and the stop.
        if (io::is_open(log)) io::write_free(log, {line});
    }
    io::close(log);
    if (!error_line.empty()) io::stop_text_error(error_line);
    io::stop_plain_error();
}

}  // namespace driver
