#pragma once
// Writing a file so that a failure loses nothing: the new content goes to a temporary file in
// the same directory, which is renamed over the old file only when every byte is written.

#include <string>
#include <string_view>

namespace driver {

/// Why `name` could not be replaced ("" when it can): it is a directory, an existing file we
/// may not write, or its directory is missing or allows no new file. Nothing is changed.
std::string replace_fault(std::string_view name);

/// Why `name` cannot be opened for writing in place ("" when it can): it is a directory, a file
/// we may not write, or a new file cannot be made there. A missing file is created empty.
std::string open_fault(std::string_view name);

/// Writes `bytes` as the whole content of the file `name` (a symbolic link is written through).
/// A regular or new file is written to a temporary file beside it, flushed to disk and renamed
/// into place, keeping an existing file's permissions; a device or pipe is written directly.
/// Returns "" when done, else the system's reason; an existing file is then left as it was.
std::string replace_file(std::string_view name, std::string_view bytes);

/// Whether two names refer to one file (the same path, or two links to one existing file).
bool same_file(std::string_view a, std::string_view b);

}  // namespace driver
