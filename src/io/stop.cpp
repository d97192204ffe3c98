// Every way a run ends: stops with a code or a text, plain stops, the error termination,
// and the operator pause.
#include "io/stop.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "io/channels.hpp"
#include "io/format_impl.hpp"
#include "io/platform.hpp"

namespace io {

namespace {

thread_local ErrorContext error_context;
thread_local std::string text_source;

std::ostream* error_stream = nullptr;

const char* short_text(IoError kind) {
    switch (kind) {
        case IoError::EndOfFile: return "END OF FILE DURING READ";
        case IoError::FileNotFound: return "FILE NOT FOUND";
        case IoError::FreeFormatSyntax: return "FREE-FORMAT SYNTAX ERROR";
        case IoError::FormatItemMismatch: return "FORMAT AND ITEM TYPE MISMATCH";
        case IoError::InputConversion: return "INPUT CONVERSION ERROR";
        case IoError::OutputOverflow: return "OUTPUT OVERFLOWS THE RECORD";
    }
    return "INPUT/OUTPUT ERROR";
}

// The report of an error termination: the number, `text`, and where the error was met; exit
// status = the number.
[[noreturn]] void terminate_with_text(IoError kind, std::string_view text, int channel, std::string_view file_name) {
    const int number = static_cast<int>(kind);
    std::string msg = "I/O ERROR " + std::to_string(number) + ": " + std::string(text);
    if (channel == CONSOLE_OUT || channel == CONSOLE_IN) {
        msg += ", CONSOLE";
    } else if (channel == 0 && file_name.empty()) {
        msg += ", TEXT VARIABLE";
    } else {
        msg += ", CHANNEL " + std::to_string(channel) + ", FILE \"" + std::string(trim_right(file_name)) + "\"";
    }
    throw Stop(number, std::move(msg));
}

}  // namespace

ErrorScope::ErrorScope(int channel, std::string_view name) : saved_(error_context) {
    error_context = ErrorContext{channel, name};
}

ErrorScope::~ErrorScope() { error_context = saved_; }

void fail(IoError kind) { error_termination(kind, error_context.channel, error_context.name); }

void set_text_source(std::string_view source) { text_source.assign(source); }

void fail_out_of_range(std::string_view field) {
    const int number = static_cast<int>(IoError::InputConversion);
    std::string_view value = trim_right(field);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::string msg =
        "I/O ERROR " + std::to_string(number) + ": VALUE OUT OF RANGE OF ITS VARIABLE: " + std::string(value);
    const int channel = error_context.channel;
    if (channel == CONSOLE_OUT || channel == CONSOLE_IN) {
        msg += ", CONSOLE";
    } else if (channel == 0 && error_context.name.empty()) {
        msg += text_source.empty() ? std::string(", TEXT VARIABLE") : ", " + text_source;
    } else {
        msg +=
            ", CHANNEL " + std::to_string(channel) + ", FILE \"" + std::string(trim_right(error_context.name)) + "\"";
    }
    throw Stop(number, std::move(msg));
}

void stop_code(int code) {
    // A failure must never look like success: a code whose low byte is 0 exits 255.
    int status = ((code % 256) + 256) % 256;
    if (status == 0) status = 255;
    throw Stop(status, std::to_string(code));
}

void write_error_line(std::string_view line) {
    std::ostream& err = error_stream != nullptr ? *error_stream : std::cerr;
    err << line << '\n';
    err.flush();
}

void set_error_stream(std::ostream* err) { error_stream = err; }

void stop_text(std::string_view text) { throw Stop(0, std::string(text)); }
void stop_text_error(std::string_view text) { throw Stop(1, std::string(text)); }
void stop_plain() { throw Stop(0, std::string()); }
void stop_plain_error() { throw Stop(1, std::string()); }

void error_termination(IoError kind, int channel, std::string_view file_name) {
    terminate_with_text(kind, short_text(kind), channel, file_name);
}

void fail_open(int channel, std::string_view file_name, int err) {
    // An open that fails without saying why (errno 0) is taken for a missing file.
    const char* text = err == ENOENT || err == 0 ? short_text(IoError::FileNotFound) : std::strerror(err);
    terminate_with_text(IoError::FileNotFound, text, channel, file_name);
}

void fail_read(int channel, std::string_view file_name, int err) {
    // A failed read that does not say why is still an input/output error, not an end of file.
    terminate_with_text(IoError::EndOfFile, std::strerror(err != 0 ? err : EIO), channel, file_name);
}

void fail_endless_record(int channel, std::string_view file_name, std::size_t longest) {
    terminate_with_text(IoError::EndOfFile, "RECORD DOES NOT END WITHIN " + std::to_string(longest) + " CHARACTERS",
                        channel, file_name);
}

void pause(std::string_view prompt) {
    // Lines typed at the pause are read and dropped: nothing is handed to a command shell.
    std::string line;
    for (;;) {
        write_line(CONSOLE_OUT, prompt);
        if (!read_line(CONSOLE_IN, line)) return;
        if (trim_right(line).empty()) return;
    }
}

}  // namespace io
