#pragma once
// Every way a run ends: stop with a code, stop with a text, plain stop, error termination.
// A stop is thrown as io::Stop and caught only at the process's end (io/process_end.hpp, from
// main; and by tests, in-process), and by the
// worker pool, which carries a piece's stop to the caller and raises it there (io/workers.hpp).

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

namespace io {

/// The one exception type that ends a run. `status` is the process exit status;
/// `message` is what main writes on the error stream (may be empty).
struct Stop : std::exception {
    int status = 0;
    std::string message;
    Stop(int status_, std::string message_) : status(status_), message(std::move(message_)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

/// Stop with a numeric code: the code's digits on the error stream; exit status code mod 256,
/// or 255 when that is 0.
[[noreturn]] void stop_code(int code);
/// Stop with a text (a normal stop that carries a text): exit status 0.
[[noreturn]] void stop_text(std::string_view text);
/// Stop with a text after an error: same text, exit status 1.
[[noreturn]] void stop_text_error(std::string_view text);
/// Plain stop: nothing written, exit status 0 (a normal end).
[[noreturn]] void stop_plain();
/// Plain stop after an error: nothing written, exit status 1.
[[noreturn]] void stop_plain_error();

/// Error numbers of the error termination.
enum class IoError : int {
    EndOfFile = 24,
    FileNotFound = 29,
    FreeFormatSyntax = 59,
    FormatItemMismatch = 61,
    InputConversion = 64,
    OutputOverflow = 66,
};

/// Error termination after a file error that no routine checks: the report (number, short
/// text, channel, file name) on the error stream, exit status = the number.
/// `channel` 0 with an empty name for a text variable.
[[noreturn]] void error_termination(IoError kind, int channel, std::string_view file_name);

/// Error termination (number 29) after an open of `file_name` on `channel` that failed with
/// errno `err`: the report says the system's reason for `err` (strerror) in place of the short
/// text, which a missing file (ENOENT) keeps.
[[noreturn]] void fail_open(int channel, std::string_view file_name, int err);

/// Error termination (number 24) after a read of `file_name` on `channel` that failed with
/// errno `err` (an unreadable block, a file system gone, no memory): not the end of the file,
/// so the report says the system's reason (strerror) in place of the short text.
[[noreturn]] void fail_read(int channel, std::string_view file_name, int err);

/// Error termination (number 24) after a text record of `file_name` on `channel` that does not
/// end within `longest` characters (a file without line ends, an endless device): the report
/// says so in place of the short text.
[[noreturn]] void fail_endless_record(int channel, std::string_view file_name, std::size_t longest);

/// Error termination (input conversion) for a numeric field whose value lies beyond the range
/// of the variable it fills, or of the variable made from it (a time from a day): the report
/// names the field's text and where it was read (the channel and file of a read in progress,
/// else the text source set for reads from a text variable: "C0 CARD").
[[noreturn]] void fail_out_of_range(std::string_view field);

/// Writes a line on the error stream at once, ahead of anything written later (the console's
/// pending lines go first, the stream being tied to it).
void write_error_line(std::string_view line);
/// Replaces the error stream of write_error_line (tests capture it); nullptr restores the
/// standard one. What main writes of a stop's message is not affected.
void set_error_stream(std::ostream* err);

/// Operator pause: writes `prompt` on the console and reads console lines until an empty line
/// or end of input. Other lines are ignored (nothing goes to a command shell); the prompt repeats.
void pause(std::string_view prompt);

}  // namespace io
