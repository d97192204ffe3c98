#pragma once
// Internal: the table of open channels shared by the text and binary record code.

#include <cstdio>
#include <string>

#include "io/channels.hpp"

namespace io {

struct Channel {
    std::FILE* f = nullptr;
    std::string name;        ///< name as opened (trailing blanks removed); empty for scratch
    Form form = Form::Text;
    bool writing = false;    ///< last operation was a write (the file ends where it stands)
    bool reading = false;    ///< last operation was a read
    char* line_buf = nullptr;  ///< getline buffer
    std::size_t line_cap = 0;
};

/// The open channel, or nullptr.
Channel* find_channel(int channel);
/// The open channel; a channel never opened gets "fort.N" (status "UNKNOWN", form text).
Channel& text_channel(int channel);
/// Prepares a channel for writing (switching from reading) or for reading (after a write the
/// file is cut at the current position first).
void begin_write(Channel& c);
void begin_read(Channel& c);

}  // namespace io
