#pragma once
// The driver's message conventions: a progress line goes to the console and then, the same
// line, to the log; the error report is two lines on each, then the run ends.

#include <string_view>

#include "io/format.hpp"

namespace driver {

/// One free-format line on the console, then on the log channel `log`.
void both_free(int log, const io::Items& items);
/// Lines written by `f` on the console, then on the log channel `log`.
void both_fixed(int log, const io::Format& f, const io::Items& items);
/// The driver's error report: "********** ERROR **********" and `message` on the console and
/// (when it is open) the log, the log closed, then a plain stop after an error (exit status 1),
/// or with an `error_line`, a stop after an error that writes that line on the error stream.
[[noreturn]] void error_report(int log, std::string_view message, std::string_view error_line = {});

}  // namespace driver
