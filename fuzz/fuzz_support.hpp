#pragma once
// What every fuzz target shares: a scratch directory of its own as the current directory, the
// console captured and discarded, the input written to a file, and a run that may end with a
// stop of the program (any other exception, crash or sanitizer report is a finding).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fuzzsupport {

/// Makes a fresh directory under the system's temporary directory the current one (once per
/// process; it is removed at exit) and sets the program's numerical mode.
void enter_scratch();

/// The input as text.
std::string_view text(const uint8_t* data, std::size_t size);

/// Whether the input holds a '/': such an input could name a file outside the scratch
/// directory (every file a reader is told to write is then skipped instead).
bool names_outside(const uint8_t* data, std::size_t size);

/// Writes the bytes as the file `name` in the current directory.
void write(const std::string& name, const uint8_t* data, std::size_t size);
void write(const std::string& name, std::string_view bytes);

/// Runs `f` with the console reading nothing and writing into a discarded buffer; a stop of
/// the program ends it as a run ends; every channel is closed afterwards.
void run(const std::function<void()>& f);

}  // namespace fuzzsupport
