// Channels: opening by name with a status and form, closing, rewind, backspace, the default
// "fort.N" file, the console, and the text-record reads and writes on them.
#include "io/channels.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <unordered_map>

#include "io/channel_table.hpp"
#include "io/format_impl.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

namespace io {

namespace {

std::unordered_map<int, Channel>& table() {
    static std::unordered_map<int, Channel> t;
    return t;
}

std::istream* console_in = nullptr;
std::ostream* console_out = nullptr;
std::istream& cin_() { return console_in ? *console_in : std::cin; }
std::ostream& cout_() { return console_out ? *console_out : std::cout; }

// The file ends after the last record written: cut it at the current position. A file that
// cannot be cut (a pipe, a device) keeps its length; a regular file that cannot is a failure.
// Returns 0 or the errno of the failure.
int cut_here_status(Channel& c) {
    if (std::fflush(c.f) != 0) return errno;
    const long pos = std::ftell(c.f);
    struct stat st;
    if (pos < 0 || fstat(fileno(c.f), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (st.st_size != pos && ftruncate(fileno(c.f), pos) != 0) return errno;
    return 0;
}

void cut_here(Channel& c) {
    if (const int err = cut_here_status(c)) write_failed(c, err);
}

// Closes the channel's file; returns 0 or the errno of a failed last write, cut or close.
int close_status(Channel& c, bool delete_file) {
    int err = 0;
    if (c.f) {
        if (c.writing) err = cut_here_status(c);
        if (std::fclose(c.f) != 0 && err == 0 && c.writing) err = errno;
        c.f = nullptr;
    }
    std::free(c.line_buf);
    c.line_buf = nullptr;
    if (delete_file && !c.name.empty()) remove_file(c.name);
    return err;
}

std::string write_failure_message(const Channel& c, int err) {
    return io::write_failure_message(c.name.empty() ? std::string_view("a scratch file") : std::string_view(c.name),
                                     std::strerror(err));
}

// An existing file, for reading and writing where it may be written, else for reading alone.
// A directory fails the first open (EISDIR) and is not tried for reading: it holds no records.
// nullptr with errno set by the open that failed.
std::FILE* open_existing(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "r+b");
    if (f || errno == EISDIR) return f;
    return std::fopen(name.c_str(), "rb");
}

// The file `name` opened as `status` asks; nullptr with errno set by the open that failed.
std::FILE* open_file(const std::string& name, Status status) {
    switch (status) {
        case Status::Scratch: return std::tmpfile();  // unnamed: deleted at close or exit
        case Status::Old: return open_existing(name);
        case Status::Unknown: return file_exists(name) ? open_existing(name) : std::fopen(name.c_str(), "w+b");
        case Status::New:
        case Status::Replace:
            // Emptied in place: a link is written through, a device stays the device it is.
            return std::fopen(name.c_str(), "w+b");
    }
    return nullptr;
}

bool open_impl(int channel, std::string_view name_in, Status status, Form form, bool must) {
    close(channel);
    std::string name(status == Status::Scratch ? std::string_view() : trim_right(name_in));
    std::FILE* f = open_file(name, status);
    if (!f) {
        const int err = errno;  // the failed open's reason, taken before anything can change it
        if (!must) return false;
        fail_open(channel, name, err);
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    Channel& c = table()[channel];
    c = Channel{};
    c.f = f;
    c.name = std::move(name);
    c.form = form;
    return true;
}

bool next_channel_line(void* ctx, std::string& line) { return read_line(*static_cast<int*>(ctx), line); }

// A fixed-field read sees the line with its tabs expanded: a tab is never a character of a field.
bool next_fixed_line(void* ctx, std::string& line) {
    if (!read_line(*static_cast<int*>(ctx), line)) return false;
    expand_tabs(line);
    return true;
}

// The bytes of the next line of the channel's file, its line end included, into the channel's
// line buffer; their count, 0 at the end of the file. A record grows only up to the longest
// one taken, and a failed read or a buffer that cannot grow ends the run with the reason.
std::size_t read_file_line(Channel& c, int channel) {
    // Room for the longest record and its CR LF: as many bytes without a line end are a record
    // too long.
    constexpr std::size_t most = LONGEST_RECORD + 2;
    constexpr std::size_t first_part = 128;
    std::size_t len = 0;
    for (;;) {
        if (len == most) fail_endless_record(channel, c.name, LONGEST_RECORD);
        // The line is taken in parts, each at most as long as what was taken before it.
        const std::size_t room = std::min(std::max(first_part, len), most - len);
        if (len + room + 2 > c.line_cap) {
            const std::size_t cap = std::min(most + 2, std::max(2 * c.line_cap, len + room + 2));
            char* grown = static_cast<char*>(std::realloc(c.line_buf, cap));
            if (!grown) fail_read(channel, c.name, ENOMEM);
            c.line_buf = grown;
            c.line_cap = cap;
        }
        // fgets stores up to `room` bytes and a NUL after them, and a line may hold NULs of its
        // own: the part is filled with line ends first, so that the first line end in it is
        // either the line's own (a NUL right after it) or the filling right after that NUL.
        char* const at = c.line_buf + len;
        std::memset(at, '\n', room + 2);
        if (!std::fgets(at, static_cast<int>(room + 1), c.f)) break;
        const std::size_t p = static_cast<std::size_t>(static_cast<const char*>(std::memchr(at, '\n', room + 2)) - at);
        if (p < room && at[p + 1] == '\0') {
            len += p + 1;
            break;
        }
        len += p - 1;
        if (p - 1 < room) break;  // the end of the file within the part
    }
    if (std::ferror(c.f)) fail_read(channel, c.name, errno);
    return len;
}

// The next console line (without its line end); false at the end of the console's input. The
// standard input's failed read ends the run as a file's does; a line grows only up to the
// longest record.
bool read_console_line(std::string& line) {
    std::streambuf* in = cin_().rdbuf();
    line.clear();
    bool got = false;
    for (;;) {
        const int ch = in ? in->sbumpc() : EOF;
        if (ch == EOF) break;
        got = true;
        if (ch == '\n') break;
        line.push_back(static_cast<char>(ch));
        if (line.size() > LONGEST_RECORD + 1) fail_endless_record(CONSOLE_IN, {}, LONGEST_RECORD);
    }
    if (!console_in && std::ferror(stdin)) fail_read(CONSOLE_IN, {}, errno);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > LONGEST_RECORD) fail_endless_record(CONSOLE_IN, {}, LONGEST_RECORD);
    return got;
}

thread_local std::vector<std::string> out_lines;

bool is_console(int channel) { return channel == CONSOLE_OUT || channel == CONSOLE_IN; }

// The open text channel that lines go to (a channel never opened gets "fort.N").
Channel& output_channel(int channel) {
    Channel& c = text_channel(channel);
    if (c.form != Form::Text) {
        ErrorScope scope(channel, c.name);
        fail(IoError::FormatItemMismatch);
    }
    begin_write(c);
    return c;
}

// The end of a write call: the console, and a channel that asks for it, hand their lines to
// the system at once.
void end_write(Channel* c) {
    if (!c) cout_().flush();
    else if (c->flush_lines && std::fflush(c->f) != 0) write_failed(*c, errno);
}

void emit(int channel, const std::vector<std::string>& lines) {
    if (is_console(channel)) {
        std::ostream& o = cout_();
        for (const std::string& l : lines) {
            o.write(l.data(), static_cast<std::streamsize>(l.size()));
            o.put('\n');
        }
        end_write(nullptr);
        return;
    }
    Channel& c = output_channel(channel);
    for (const std::string& l : lines) {
        put_bytes(c, l.data(), l.size());
        put_bytes(c, "\r\n", 2);
    }
    end_write(&c);
}

// Writes text that already has the destination's line ends.
void emit_text(int channel, std::string_view text) {
    if (is_console(channel)) {
        cout_().write(text.data(), static_cast<std::streamsize>(text.size()));
        end_write(nullptr);
        return;
    }
    Channel& c = output_channel(channel);
    put_bytes(c, text.data(), text.size());
    end_write(&c);
}

}  // namespace

std::string write_failure_message(std::string_view name, std::string_view reason) {
    return " ERROR -- WRITE FAILED ON " + std::string(name) + ": " + std::string(reason);
}

Channel* find_channel(int channel) {
    auto& t = table();
    auto it = t.find(channel);
    if (it == t.end() || !it->second.f) return nullptr;
    return &it->second;
}

Channel& text_channel(int channel) {
    if (Channel* c = find_channel(channel)) return *c;
    open(channel, "fort." + std::to_string(channel), Status::Unknown, Form::Text);
    return *find_channel(channel);
}

void put_bytes(Channel& c, const void* p, std::size_t n) {
    if (n > 0 && std::fwrite(p, 1, n, c.f) != n) write_failed(c, errno);
}

void write_failed(const Channel& c, int err) { throw Stop(1, write_failure_message(c, err)); }

void begin_write(Channel& c) {
    if (c.reading) std::fseek(c.f, 0, SEEK_CUR);
    c.reading = false;
    c.writing = true;
}

void begin_read(Channel& c) {
    if (c.writing) {
        cut_here(c);
        std::fseek(c.f, 0, SEEK_CUR);
    }
    c.writing = false;
    c.reading = true;
}

void open(int channel, std::string_view name, Status status, Form form) {
    open_impl(channel, name, status, form, true);
}

bool try_open(int channel, std::string_view name, Status status, Form form) {
    return open_impl(channel, name, status, form, false);
}

void flush_each_line(int channel) {
    if (Channel* c = find_channel(channel)) c->flush_lines = true;
}

void close(int channel, bool delete_file) {
    auto& t = table();
    auto it = t.find(channel);
    if (it == t.end()) return;
    Channel c = std::move(it->second);
    t.erase(it);
    if (const int err = close_status(c, delete_file)) write_failed(c, err);
}

std::string close_all() {
    std::string failure;
    for (auto& [ch, c] : table()) {
        const int err = close_status(c, false);
        if (err != 0 && failure.empty()) failure = write_failure_message(c, err);
    }
    table().clear();
    cout_().flush();
    return failure;
}

bool is_open(int channel) { return find_channel(channel) != nullptr; }

std::string channel_name(int channel) {
    Channel* c = find_channel(channel);
    return c ? c->name : std::string();
}

Form channel_form(int channel) {
    Channel* c = find_channel(channel);
    return c ? c->form : Form::Text;
}

void rewind(int channel) {
    Channel* c = find_channel(channel);
    if (!c) return;
    if (c->writing) cut_here(*c);
    std::fseek(c->f, 0, SEEK_SET);
    c->writing = c->reading = false;
}

void backspace(int channel) {
    Channel* c = find_channel(channel);
    if (!c) return;
    if (c->writing) cut_here(*c);
    c->writing = c->reading = false;
    long pos = std::ftell(c->f);
    if (pos <= 0) return;
    if (c->form == Form::Unformatted) {
        // The count after the record tells how far back its start lies.
        unsigned char b[4];
        if (std::fseek(c->f, pos - 4, SEEK_SET) != 0 || std::fread(b, 1, 4, c->f) != 4) return;
        long n = long(b[0]) | long(b[1]) << 8 | long(b[2]) << 16 | long(b[3]) << 24;
        long start = pos - 8 - n;
        std::fseek(c->f, start < 0 ? 0 : start, SEEK_SET);
        return;
    }
    if (c->form == Form::Binary) return;  // a raw stream has no records
    // Text: back to just after the line end that precedes the last line.
    long p = pos - 1;  // the LF that ends the last line (or its last character)
    char buf[4096];
    while (p > 0) {
        long from = std::max(0L, p - long(sizeof buf));
        long len = p - from;
        std::fseek(c->f, from, SEEK_SET);
        if (std::fread(buf, 1, static_cast<std::size_t>(len), c->f) != static_cast<std::size_t>(len)) break;
        for (long i = len - 1; i >= 0; --i) {
            if (buf[i] == '\n') {
                std::fseek(c->f, from + i + 1, SEEK_SET);
                return;
            }
        }
        p = from;
    }
    std::fseek(c->f, 0, SEEK_SET);
}

void write(int channel, const Format& f, const Items& items) {
    Channel* c = channel >= 0 ? &text_channel(channel) : nullptr;
    ErrorScope scope(channel, c ? std::string_view(c->name) : std::string_view());
    // The lines are formatted with the destination's line ends and written in one piece.
    thread_local TextLines text;
    text.clear();
    text.end = is_console(channel) ? "\n" : "\r\n";
    format_text(f.impl(), items.list(), text);
    emit_text(channel, text.text);
}

void write_lines(int channel, const TextLines& lines) {
    if (lines.end == (is_console(channel) ? "\n" : "\r\n")) {
        emit_text(channel, lines.text);
        return;
    }
    out_lines.resize(lines.count());
    for (std::size_t i = 0; i < lines.count(); ++i) out_lines[i].assign(lines.line(i));
    emit(channel, out_lines);
}

void write_free(int channel, const Items& items) {
    free_format_into(items.list(), out_lines);
    emit(channel, out_lines);
}

void write_line(int channel, std::string_view line) {
    if (out_lines.empty()) out_lines.emplace_back();
    out_lines.resize(1);
    out_lines[0].assign(line);
    emit(channel, out_lines);
}

bool read_line(int channel, std::string& line) {
    if (channel == CONSOLE_IN || channel == CONSOLE_OUT) {
        cout_().flush();
        return read_console_line(line);
    }
    Channel& c = text_channel(channel);
    begin_read(c);
    const std::size_t n = read_file_line(c, channel);
    if (n == 0) return false;
    std::size_t len = n;
    if (len > 0 && c.line_buf[len - 1] == '\n') --len;
    if (len > 0 && c.line_buf[len - 1] == '\r') --len;
    if (len > LONGEST_RECORD) fail_endless_record(channel, c.name, LONGEST_RECORD);
    c.line_len = len;
    line.assign(c.line_buf, len);
    return true;
}

std::string_view last_line_read(int channel) {
    const Channel* c = find_channel(channel);
    if (!c || !c->line_buf || !c->reading) return {};
    return std::string_view(c->line_buf, c->line_len);
}

void expand_tabs(std::string& line) {
    if (line.find('\t') == std::string::npos) return;
    std::string out;
    out.reserve(line.size() + 8);
    for (char ch : line) {
        if (ch != '\t') out += ch;
        else out.append(TAB_STOP - out.size() % TAB_STOP, ' ');
    }
    line = std::move(out);
}

ReadStatus try_read(int channel, const Format& f, const Targets& targets, Tabs tabs) {
    std::string_view name = channel >= 0 ? std::string_view(text_channel(channel).name) : std::string_view();
    ErrorScope scope(channel, name);
    int ch = channel;
    return read_fields(f, targets, tabs == Tabs::Expand ? next_fixed_line : next_channel_line, &ch);
}

void read(int channel, const Format& f, const Targets& targets, Tabs tabs) {
    ReadStatus s = try_read(channel, f, targets, tabs);
    if (s == ReadStatus::Ok) return;
    std::string name = channel_name(channel);
    ErrorScope scope(channel, name);
    fail(s == ReadStatus::EndOfFile ? IoError::EndOfFile : IoError::InputConversion);
}

ReadStatus try_read_free(int channel, const Targets& targets) {
    std::string_view name = channel >= 0 ? std::string_view(text_channel(channel).name) : std::string_view();
    ErrorScope scope(channel, name);
    int ch = channel;
    return read_free_values(targets, next_channel_line, &ch);
}

void read_free(int channel, const Targets& targets) {
    ReadStatus s = try_read_free(channel, targets);
    if (s == ReadStatus::Ok) return;
    std::string name = channel_name(channel);
    ErrorScope scope(channel, name);
    fail(s == ReadStatus::EndOfFile ? IoError::EndOfFile : IoError::FreeFormatSyntax);
}

void set_console(std::istream* in, std::ostream* out) {
    console_in = in;
    console_out = out;
}

}  // namespace io
