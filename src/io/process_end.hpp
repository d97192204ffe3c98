#pragma once
// The process's end: every way a run ends (a stop, an exception that is not one, a normal end)
// turned into the process's exit status, with every channel closed first.
#include <functional>
#include <string_view>

namespace io {

/// Sets the numerical mode, runs `body` and returns the exit status of how it ended: a stop's
/// status (its message on the error stream), 1 for any other exception (named after
/// `program`) or for a file that loses its last bytes at the close, else 0. Every channel is
/// closed (scratch files deleted) before anything is printed.
int run_to_exit_status(std::string_view program, const std::function<void()>& body);

}  // namespace io
