#pragma once
// Line descriptions (field codes) and fixed-column text records: parse once, write items
// through them, read fields from a line or a text variable.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace io {

/// A parsed line description such as "I5, 1P, 6E11.3" or "'ERROR -- ',A,I8".
/// Parse once (a function-local static) and reuse. Codes: Iw, Iw.m, Fw.d, Ew.d (Ew.dEe), Gw.d,
/// kP, A, Aw, nX, Tc, TRn, TLn, /, 'text' ("text", nHtext), r(...) and repeat counts; commas
/// between codes are optional where unambiguous. Numbers round to nearest from their exact
/// binary value, ties away from zero. An invalid description stops the run with a text.
class Format {
public:
    explicit Format(std::string_view description);
    ~Format();
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;
    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

/// One output item: a 4-byte integer, a 4-byte real, an 8-byte real or a text
/// (written at its full length: a fixed-length text is a string of its declared length).
using Item = std::variant<int32_t, float, double, std::string_view>;

/// An output item list: scalars with `<<`, arrays with `add`.
class Items {
public:
    Items() = default;
    Items(std::initializer_list<Item> items) : items_(items) {}
    Items& operator<<(Item item) {
        items_.push_back(item);
        return *this;
    }
    template <class T>
    Items& add(std::span<const T> values) {
        for (const T& v : values) items_.push_back(Item(v));
        return *this;
    }
    template <class T>
    Items& add(const T* values, std::size_t n) {
        return add(std::span<const T>(values, n));
    }
    /// Room for n items in all.
    void reserve(std::size_t n) { items_.reserve(n); }
    const std::vector<Item>& list() const { return items_; }

private:
    std::vector<Item> items_;
};

/// One input item: where a field's value goes. A text target takes `length` characters
/// (its declared length); the string is resized to exactly that length.
struct TextTarget {
    std::string* s;
    int length;
};
using Target = std::variant<int32_t*, float*, double*, TextTarget>;

/// Text target of declared length n (the string becomes exactly n characters).
inline Target text(std::string& s, int n) { return TextTarget{&s, n}; }

/// An input item list.
class Targets {
public:
    Targets() = default;
    Targets(std::initializer_list<Target> t) : targets_(t) {}
    /// A std::string target takes its current size as declared length.
    Targets& operator<<(int32_t& v) {
        targets_.emplace_back(&v);
        return *this;
    }
    Targets& operator<<(float& v) {
        targets_.emplace_back(&v);
        return *this;
    }
    Targets& operator<<(double& v) {
        targets_.emplace_back(&v);
        return *this;
    }
    Targets& operator<<(std::string& s) {
        targets_.emplace_back(TextTarget{&s, int(s.size())});
        return *this;
    }
    Targets& operator<<(Target t) {
        targets_.push_back(t);
        return *this;
    }
    template <class T>
    Targets& add(std::span<T> values) {
        for (T& v : values) *this << v;
        return *this;
    }
    template <class T>
    Targets& add(T* values, std::size_t n) {
        return add(std::span<T>(values, n));
    }
    const std::vector<Target>& list() const { return targets_; }

private:
    std::vector<Target> targets_;
};

/// Status of a read that does not end the run.
enum class ReadStatus { Ok, EndOfFile, Error };

/// Formats items into text lines (without line ends); one string per output line.
std::vector<std::string> format_lines(const Format& f, const Items& items);

/// Formatted lines held in one text, each line followed by `end` (CR LF: as on file).
struct TextLines {
    std::string text;                 ///< the lines, each with its line end
    std::vector<std::size_t> starts;  ///< where each line starts in `text`
    std::string_view end = "\r\n";    ///< the line end after each line

    std::size_t count() const { return starts.size(); }
    /// Line i without its line end.
    std::string_view line(std::size_t i) const {
        const std::size_t stop = i + 1 < starts.size() ? starts[i + 1] : text.size();
        return std::string_view(text).substr(starts[i], stop - starts[i] - end.size());
    }
    /// No lines (the text keeps its room).
    void clear() {
        text.clear();
        starts.clear();
    }
};

/// Appends the lines of items formatted by `f` to `out`: the lines io::write would write,
/// formatted ahead (on any thread) for a later io::write_lines.
void append_lines(const Format& f, const Items& items, TextLines& out);

/// Internal write into a text variable of `length` characters: the line padded with blanks;
/// a line longer than `length` ends the run with error 66; more than one line likewise.
std::string write_text(const Format& f, const Items& items, int length);

/// Reads fields from a text variable (its length is the line length). Ends the run with the
/// error termination on a conversion error (64) or when the description goes past the end (24).
void read_text(std::string_view text, const Format& f, const Targets& targets);
/// As read_text, for a record that was read from `channel`, the file `name`: an error names
/// that channel and file.
void read_text(std::string_view text, const Format& f, const Targets& targets, int channel, std::string_view name);
/// Names what the following reads from text variables read (a card: "IC CARD"), for the
/// report of a value beyond the range of its variable; until the next call.
void set_text_source(std::string_view source);
/// As read_text, returning a status instead of ending the run.
ReadStatus try_read_text(std::string_view text, const Format& f, const Targets& targets);

/// Reads fields from successive lines supplied by `next_line` (false at end of input), as a
/// formatted read does on a channel. Used by the channel layer; exposed for tests.
ReadStatus read_fields(const Format& f, const Targets& targets, bool (*next_line)(void* ctx, std::string& line),
                       void* ctx);

}  // namespace io
