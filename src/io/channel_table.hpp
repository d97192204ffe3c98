#pragma once
// Internal: the table of open channels shared by the text and binary record code.

#include <cstdio>
#include <string>

#include "io/channels.hpp"

namespace io {

struct Channel {
    std::FILE* f = nullptr;
    std::string name;  ///< name as opened (trailing blanks removed); empty for scratch
    Form form = Form::Text;
    bool writing = false;      ///< last operation was a write (the file ends where it stands)
    bool reading = false;      ///< last operation was a read
    bool flush_lines = false;  ///< every write call's lines reach the file at once
    char* line_buf = nullptr;  ///< getline buffer
    std::size_t line_cap = 0;
    std::size_t line_len = 0;  ///< length of the last line read in line_buf (without CR LF)
};

/// The open channel, or nullptr.
Channel* find_channel(int channel);
/// The open channel; a channel never opened gets "fort.N" (status "UNKNOWN", form text).
Channel& text_channel(int channel);
/// Prepares a channel for writing (switching from reading) or for reading (after a write the
/// file is cut at the current position first).
void begin_write(Channel& c);
void begin_read(Channel& c);
/// Writes n bytes to the channel's file; a failed write ends the run (write_failed).
void put_bytes(Channel& c, const void* p, std::size_t n);
/// Ends the run after a failed write, flush, truncation or close of the channel's file:
/// " ERROR -- WRITE FAILED ON <file>: <reason>" (reason from errno `err`), exit status 1.
[[noreturn]] void write_failed(const Channel& c, int err);

}  // namespace io
