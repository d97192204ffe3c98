#pragma once
// Channels: files opened by name on a numbered channel, the console, fixed-field and
// free-format text records on them. Every text line ends CR LF on file.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "io/format.hpp"
#include "io/platform.hpp"

namespace io {

/// The console streams, usable wherever a channel number is taken.
inline constexpr int CONSOLE_OUT = -1;  ///< standard output
inline constexpr int CONSOLE_IN = -2;   ///< standard input

enum class Status { Unknown, Old, New, Scratch, Replace };
enum class Form { Text, Unformatted, Binary };  ///< text lines, framed records, raw stream

/// Opens `name` on `channel` (closing the channel first if open). "OLD" on a missing file ends
/// the run with error 29; an open that fails for another reason ends it with error 29 too, the
/// report naming the system's reason ("Is a directory", "Too many open files"). "UNKNOWN"
/// writes from the beginning: the file ends after the last record written. "REPLACE" (and
/// "NEW") empties the file at once. "SCRATCH" ignores the name and deletes its file at close or
/// exit. Every write on a channel is checked: the first that fails ends the run with
/// " ERROR -- WRITE FAILED ON <file>: <reason>" and exit status 1.
void open(int channel, std::string_view name, Status status = Status::Unknown, Form form = Form::Text);
/// The message that ends a run whose write of the file `name` failed for `reason`:
/// " ERROR -- WRITE FAILED ON <file>: <reason>".
std::string write_failure_message(std::string_view name, std::string_view reason);
/// As open, returning false instead of ending the run when the open fails (an "OLD" file missing).
bool try_open(int channel, std::string_view name, Status status = Status::Unknown, Form form = Form::Text);
/// From now on every line written on the open channel reaches its file when it is written, so
/// that the file keeps its lines when the run is killed; until the channel is opened again.
void flush_each_line(int channel);
/// Closes a channel, keeping its file or deleting it. Closing an unopened channel does nothing.
/// A file whose last bytes cannot be written ends the run (" ERROR -- WRITE FAILED ON ...").
void close(int channel, bool delete_file = false);
/// Closes every channel (scratch files deleted) and flushes the console; used when a run ends.
/// Returns the message of the first file whose last bytes could not be written ("" when all
/// were), for a run that would otherwise end as a success.
std::string close_all();
bool is_open(int channel);
/// The file name a channel was opened with (empty when not open).
std::string channel_name(int channel);
/// The form a channel was opened with (Text when it is not open).
Form channel_form(int channel);
/// Rewinds a channel to its first record.
void rewind(int channel);
/// Steps back over the last record read or written (text line or framed record).
void backspace(int channel);

/// Writes the lines of items formatted by `f`. A channel that was never opened gets the text
/// file "fort.N" in the current directory, opened as "UNKNOWN" at its first write.
void write(int channel, const Format& f, const Items& items = {});
/// Writes one free-format line (80 columns; integers in 12, 4-byte reals in 15, 8-byte reals
/// in 24 columns; a line that starts with text gets one leading blank).
void write_free(int channel, const Items& items);
/// Writes one line exactly as given (CR LF added on file).
void write_line(int channel, std::string_view line);
/// Writes lines formatted ahead by append_lines, as write would have written them.
void write_lines(int channel, const TextLines& lines);

/// How a fixed-field read counts the columns of a line: a tab stands for the blanks up to the
/// next tab stop (the model's cards, as an editor shows them), or a tab is one column like any
/// other character (files whose fields are defined in character columns).
enum class Tabs { Expand, OneColumn };

/// Reads fields by `f` from the next line(s), each with its tabs expanded (expand_tabs) unless
/// `tabs` says otherwise. End of file ends the run with error 24; a conversion error with
/// error 64.
void read(int channel, const Format& f, const Targets& targets, Tabs tabs = Tabs::Expand);
/// As read, returning a status (end of file, conversion error) instead of ending the run.
ReadStatus try_read(int channel, const Format& f, const Targets& targets, Tabs tabs = Tabs::Expand);
/// Free-format read: blank or comma separated values from whole lines (error 59 on a bad value,
/// 24 at end of file).
void read_free(int channel, const Targets& targets);
/// As read_free, returning a status (end of file, a value of the wrong type) instead.
ReadStatus try_read_free(int channel, const Targets& targets);
/// Replaces the console streams (tests capture them); nullptr restores the standard ones.
/// Every write on the console is flushed at once.
void set_console(std::istream* in, std::ostream* out);

/// The longest text record a read takes (characters before its line end). Every record of the
/// system's text files is far shorter; a longer one is a file without line ends or an endless
/// device, refused before it can take the memory there is.
inline constexpr std::size_t LONGEST_RECORD = std::size_t(1) << 20;

/// Reads the next raw line (without CR LF); false at end of file. A read that fails (EIO,
/// ENOMEM) is no end of file: it ends the run with error 24 and the system's reason, and a line
/// longer than LONGEST_RECORD ends it with error 24 too (io/stop.hpp).
bool read_line(int channel, std::string& line);
/// The last line read from an open file channel as it stands in the file (without CR LF, tabs
/// kept), valid until the channel's next read; empty when the last operation was no read.
std::string_view last_line_read(int channel);

/// Columns between tab stops: the stops are columns 9, 17, 25, ..., the fields of a card.
inline constexpr std::size_t TAB_STOP = 8;
/// Replaces each tab by blanks up to the next tab stop, as an editor shows the line.
void expand_tabs(std::string& line);

}  // namespace io
