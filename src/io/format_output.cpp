// Writing items through a parsed line description: positions, literals, repeat groups,
// reversion when items outlast the description, the line ending where items run out.
#include <algorithm>
#include <cmath>
#include <variant>

#include "io/format_impl.hpp"

namespace io {

namespace {

// Walks the parsed codes in order, taking one item for each repetition of a data code and writing
// straight into the shared text buffer. The column position is kept apart from the line's length,
// so it can lie beyond the end or back over columns already written. format_text tries row_text
// first and uses this class for whatever that declines; the functions below it differ in where the
// lines go.
class Writer {
public:
    Writer(std::span<const Item> items, TextLines& out) : items_(items), out_(out) { start_line(); }

    // Returns false when the items ran out at a data code.
    bool run(const std::vector<Code>& codes, std::size_t from) {
        // Only the top level starts at `from`; nested groups start at their first code.
        for (std::size_t i = from; i < codes.size(); ++i) {
            const Code& c = codes[i];
            switch (c.kind) {
                case Code::Group:
                    for (int r = 0; r < c.repeat; ++r)
                        if (!run(c.group, 0)) return false;
                    break;
                case Code::Lit: place(c.lit); break;
                case Code::X:
                case Code::TL:
                // Only the position changes here. Blanks appear when something is later placed
                // there, so a trailing X adds none to the line.
                case Code::T: pos_ = moved(c, pos_); break;
                case Code::Slash:
                    for (int r = 0; r < c.repeat; ++r) end_line();
                    break;
                // The scale stays in force across line ends and reversion until another P code
                // replaces it.
                case Code::P: scale_ = c.k; break;
                default:
                    for (int r = 0; r < c.repeat; ++r) {
                        // Tested before the field is written, so literals ahead of the first
                        // unfilled data code still appear in the line.
                        if (next_ == items_.size()) return false;
                        field(c, items_[next_++]);
                    }
            }
        }
        return true;
    }

    bool items_left() const { return next_ < items_.size(); }
    void end_line() {
        out_.text.append(out_.end);
        start_line();
    }
    /// Ends the last line.
    void finish() { out_.text.append(out_.end); }

private:
    void start_line() {
        // The constructor also comes through here, so even an empty item list gives one line.
        line_ = out_.text.size();
        out_.starts.push_back(line_);
        pos_ = 0;
    }

    std::size_t line_size() const { return out_.text.size() - line_; }

    // Writes text at the current position (overwriting what a T move went back over).
    void place(std::string_view t) {
        std::string& L = out_.text;
        const std::size_t size = line_size();
        // With 3 columns written and the position at 5, two blanks fill the gap first.
        if (pos_ >= size) {
            L.append(pos_ - size, ' ');
            L.append(t);
        } else {
            // In a 10-column line at position 8, a 5-character text replaces 2 characters and
            // appends 3.
            std::size_t over = std::min(t.size(), size - pos_);
            L.replace(line_ + pos_, over, t.substr(0, over));
            L.append(t.substr(over));
        }
        pos_ += t.size();
    }

    // Fast path: appending at the end of the line (the usual case) formats in place.
    template <class F>
    void put(F&& fmt) {
        // The formatter gets the whole text, earlier lines included, so it may only append.
        if (pos_ == line_size()) {
            fmt(out_.text);
            pos_ = line_size();
            return;
        }
        scratch_.clear();
        fmt(scratch_);
        place(scratch_);
    }

    [[noreturn]] void mismatch() { fail(IoError::FormatItemMismatch); }

    void field(const Code& c, const Item& item) {
        switch (c.kind) {
            case Code::I:
                if (const int32_t* v = std::get_if<int32_t>(&item)) {
                    put([&](std::string& s) { put_int(s, *v, c.w, c.m); });
                    return;
                }
                mismatch();
            case Code::F:
            case Code::E:
            case Code::G: {
                double x;
                // Widening float to double is exact, so rounding starts from the float's own
                // value.
                if (const float* f = std::get_if<float>(&item)) x = *f;
                else if (const double* g = std::get_if<double>(&item)) x = *g;
                else if (c.kind == Code::G && std::holds_alternative<int32_t>(item)) {
                    int32_t v = std::get<int32_t>(item);
                    put([&](std::string& s) { put_int(s, v, c.w); });
                    return;
                } else if (c.kind == Code::G && std::holds_alternative<std::string_view>(item)) {
                    text_field(c.w, std::get<std::string_view>(item));
                    return;
                } else {
                    mismatch();
                }
                if (c.kind == Code::F) put([&](std::string& s) { put_fixed(s, x, c.w, c.d); });
                else if (c.kind == Code::E) put([&](std::string& s) { put_exp(s, x, c.w, c.d, scale_, c.m); });
                else put([&](std::string& s) { put_general(s, x, c.w, c.d, scale_); });
                return;
            }
            case Code::A:
                if (const std::string_view* t = std::get_if<std::string_view>(&item)) {
                    text_field(c.w, *t);
                    return;
                }
                mismatch();
            default: return;
        }
    }

    void text_field(int w, std::string_view t) {
        // Without a width the text goes in whole. Otherwise "abc" becomes "ab" in 2 columns, and
        // gets two blanks in front in 5.
        if (w < 0) {
            place(t);
        } else if (static_cast<int>(t.size()) >= w) {
            place(t.substr(0, static_cast<std::size_t>(w)));
        } else {
            put([&](std::string& s) {
                s.append(static_cast<std::size_t>(w) - t.size(), ' ');
                s.append(t);
            });
        }
    }

    std::span<const Item> items_;
    TextLines& out_;
    // An offset, since a pointer would dangle when the text grows.
    std::size_t line_ = 0;  // where the current line starts in the text
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
    int scale_ = 0;
    std::string scratch_;
};

// The lines of a table row's description (Format::Impl::row): each line's blank columns
// appended at once and each field written into its own, the same text as the Writer's, which
// appends and fills every field by itself. False, with nothing written, when an item is not of
// its code's type (the Writer then ends the run as it does for any description).
bool row_text(const Format::Impl& f, std::span<const Item> items, TextLines& out) {
    const std::vector<Format::Impl::Field>& row = f.row;
    // All items are checked before anything is written, which is what lets the caller start over
    // with a Writer. The field index wraps: with 3 fields, the fourth item is checked against the
    // first.
    for (std::size_t i = 0, j = 0; i < items.size(); ++i, j = j + 1 == row.size() ? 0 : j + 1) {
        const Item& item = items[i];
        const bool fits = row[j].kind == Code::I
                              ? std::holds_alternative<int32_t>(item)
                              : std::holds_alternative<float>(item) || std::holds_alternative<double>(item);
        if (!fits) return false;
    }
    std::string scratch;
    std::size_t next = 0;
    // Runs at least once, so no items still give one empty line.
    do {
        const std::size_t fields = std::min(row.size(), items.size() - next);
        const std::size_t at = out.text.size();
        out.starts.push_back(at);
        if (fields > 0) {
            const Format::Impl::Field& last = row[fields - 1];
            // The line ends at the last field that has an item, so a short final row has no
            // trailing blanks.
            out.text.append(last.column + static_cast<std::size_t>(last.w), ' ');
        }
        // Taken after the append, which may move the buffer; nothing in the field loop resizes the
        // text.
        char* const line = out.text.data() + at;
        for (std::size_t j = 0; j < fields; ++j) {
            const Format::Impl::Field& c = row[j];
            const Item& item = items[next + j];
            char* const field = line + c.column;
            if (c.kind == Code::I) {
                put_int_at(field, std::get<int32_t>(item), c.w, c.m);
                continue;
            }
            const float* v = std::get_if<float>(&item);
            const double x = v ? double(*v) : std::get<double>(item);
            // On refusal the field is still blank, and put_fixed supplies exactly w columns to
            // copy over it.
            if (put_fixed_at(field, x, c.w, c.d)) continue;
            scratch.clear();
            put_fixed(scratch, x, c.w, c.d);
            scratch.copy(field, static_cast<std::size_t>(c.w));
        }
        next += fields;
        out.text.append(out.end);
    } while (next < items.size());
    return true;
}

}  // namespace

void format_text(const Format::Impl& f, std::span<const Item> items, TextLines& out) {
    if (!f.row.empty() && row_text(f, items, out)) return;
    Writer w(items, out);
    // A false result means the items ran out inside the description, so reversion applies only
    // after a complete pass.
    if (w.run(f.codes, 0) && w.items_left()) {
        // Without a data code to revert to, no pass would take an item and the loop below would
        // never end.
        if (!f.has_data) fail(IoError::FormatItemMismatch);
        while (w.items_left()) {
            w.end_line();
            if (!w.run(f.codes, f.revert)) break;
        }
    }
    w.finish();
}

void format_into(const Format::Impl& f, std::span<const Item> items, std::vector<std::string>& lines) {
    // Kept per thread so its storage is reused between calls; the lines are copied out before
    // returning.
    thread_local TextLines text;
    text.clear();
    format_text(f, items, text);
    lines.resize(text.count());
    for (std::size_t i = 0; i < text.count(); ++i) lines[i].assign(text.line(i));
}

std::vector<std::string> format_lines(const Format& f, const Items& items) {
    std::vector<std::string> lines;
    format_into(f.impl(), items.list(), lines);
    return lines;
}

void append_lines(const Format& f, const Items& items, TextLines& out) { format_text(f.impl(), items.list(), out); }

std::string write_text(const Format& f, const Items& items, int length) {
    // Errors from formatting and from the length check below are both reported against channel 0
    // with no name.
    ErrorScope scope(0, {});
    std::vector<std::string> lines;
    format_into(f.impl(), items.list(), lines);
    // The result must be a single line, so a description that breaks the line fails even when its
    // text is short.
    if (lines.size() != 1 || static_cast<int>(lines[0].size()) > length) fail(IoError::OutputOverflow);
    lines[0].resize(static_cast<std::size_t>(length), ' ');
    // The move is needed because a vector element, unlike a local variable, would otherwise be
    // copied.
    return std::move(lines[0]);
}

}  // namespace io
