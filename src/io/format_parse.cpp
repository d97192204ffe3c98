// Parsing of line descriptions ("I5, 1P, 6E11.3", "'ERROR -- ',A,I8", "I10, 4X, 30I5").
#include <cctype>
#include <string>

#include "io/format_impl.hpp"
#include "io/stop.hpp"

namespace io {

namespace {

// Recursive descent with one cursor: list() collects codes, item() reads a single one, and an
// opening parenthesis makes item() call list() again. Errors go through bad(), which never
// returns, so no caller sees a half-read list.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // `nested` decides which ending is legal: the closing parenthesis for a group, the end of the
    // text for the outermost list. The parenthesis is consumed here, so item() resumes just behind
    // it. Commas merely separate: "I5 I5" and "I5,,I5" both give two codes.
    std::vector<Code> list(bool nested) {
        std::vector<Code> out;
        for (;;) {
            skip_separators();
            if (at_end()) {
                if (nested) bad("missing ')'");
                return out;
            }
            if (peek() == ')') {
                if (!nested) bad("unbalanced ')'");
                ++i_;
                return out;
            }
            item(out);
        }
    }

private:
    [[noreturn]] void bad(const char* why) {
        stop_text_error("INVALID LINE DESCRIPTION (" + std::string(why) + "): " + std::string(s_));
    }
    bool at_end() const { return i_ >= s_.size(); }
    // Yields '\0' at the end, so callers can compare the next character without testing for the
    // end first.
    char peek() const { return at_end() ? '\0' : s_[i_]; }
    char upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(peek()))); }
    void skip_blanks() {
        while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    void skip_separators() {
        while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == ',')) ++i_;
    }
    bool digit() const { return !at_end() && std::isdigit(static_cast<unsigned char>(s_[i_])); }
    // The limit is tested after each digit, so `v` cannot overflow however many digits follow:
    // 1000000 passes, 1000001 stops.
    int number() {
        skip_blanks();
        if (!digit()) bad("number expected");
        long v = 0;
        while (digit()) {
            v = v * 10 + (s_[i_++] - '0');
            if (v > 1000000) bad("number too large");
        }
        skip_blanks();
        return static_cast<int>(v);
    }

    // The number in front is read before its meaning is known: it is a scale factor for P, a width
    // for X, a text length for H and a repeat count for the others that take one.
    void item(std::vector<Code>& out) {
        int sign = 1;
        if (peek() == '-' || peek() == '+') {
            sign = peek() == '-' ? -1 : 1;
            ++i_;
            skip_blanks();
        }
        // -1 stands for "no number written", which must stay distinct from a written 0.
        int count = -1;
        if (digit()) count = number();
        if (sign < 0 && (count < 0 || upper() != 'P')) bad("sign only before P");
        // 0P is a real scale factor and 0X a move of no columns; elsewhere a zero count stops the
        // run.
        if (count == 0 && upper() != 'P' && upper() != 'X') bad("zero repeat count");
        Code c;
        char ch = upper();
        if (ch == '(') {
            ++i_;
            c.kind = Code::Group;
            c.repeat = count < 0 ? 1 : count;
            // The cursor is already past '(', and list(true) consumes the matching ')'. "2(I5,1X)"
            // gives one Group with repeat 2 holding two codes.
            c.group = list(true);
            out.push_back(std::move(c));
            return;
        }
        if (ch == '\'' || ch == '"') {
            if (count >= 0) bad("repeat count before literal");
            c.kind = Code::Lit;
            c.lit = quoted(peek());
            out.push_back(std::move(c));
            return;
        }
        // The `count` characters after H are taken as they stand, so commas, quotes and
        // parentheses among them have no meaning: "3HA,B" yields the text "A,B".
        if (ch == 'H' && count > 0) {  // Hollerith literal nH...
            ++i_;
            if (i_ + count > s_.size()) bad("short Hollerith text");
            c.kind = Code::Lit;
            c.lit = std::string(s_.substr(i_, count));
            i_ += count;
            out.push_back(std::move(c));
            return;
        }
        if (ch == '\0') bad("code expected");
        // Steps over the code letter, so that number() and peek() below see what follows it.
        ++i_;
        switch (ch) {
            case 'P':
                if (count < 0) bad("P without scale factor");
                c.kind = Code::P;
                c.k = sign * count;
                out.push_back(c);
                return;
            case 'X':
                c.kind = Code::X;
                c.w = count < 0 ? 1 : count;
                out.push_back(c);
                return;
            case '/':
                c.kind = Code::Slash;
                c.repeat = count < 0 ? 1 : count;
                out.push_back(c);
                return;
            // Here the number follows the letters. TR3 becomes the same code as 3X, while TL keeps
            // a kind of its own. Columns count from 1, so T0 is refused, but TR0 and TL0 pass.
            case 'T': {
                if (count >= 0) bad("repeat count before T");
                char next = upper();
                if (next == 'R' || next == 'L') {
                    ++i_;
                    c.kind = next == 'R' ? Code::X : Code::TL;
                    c.w = number();
                } else {
                    c.kind = Code::T;
                    c.w = number();
                    if (c.w < 1) bad("column 0");
                }
                out.push_back(c);
                return;
            }
            case 'I':
            case 'F':
            case 'E':
            case 'D':
            case 'G':
            case 'A': break;
            default: bad("unknown code");
        }
        c.repeat = count < 0 ? 1 : count;
        if (ch == 'A') {
            c.kind = Code::A;
            // A width of -1 marks an A written without one; a written zero is refused on the next
            // line.
            c.w = digit() ? number() : -1;
            if (c.w == 0) bad("A0");
            out.push_back(c);
            return;
        }
        c.w = number();
        if (c.w == 0) bad("zero width");
        if (ch == 'I') {
            c.kind = Code::I;
            if (peek() == '.') {
                ++i_;
                // `m` has two uses: the number after the point of an I (I5.3 gives w 5, m 3) and
                // the exponent part of an E or G (E12.4E3 gives m 3).
                c.m = number();
            }
            out.push_back(c);
            return;
        }
        // D has no kind of its own: D15.7 is stored exactly as E15.7.
        c.kind = ch == 'F' ? Code::F : (ch == 'G' ? Code::G : Code::E);
        if (peek() != '.') bad("'.d' expected");
        ++i_;
        c.d = number();
        // An E directly after the decimals belongs to an E, D or G code but not to F. "F8.2E10.3"
        // is therefore two codes, whereas "E8.2E10.3" needs a comma: without it, 10 is taken as
        // the exponent part and the remaining ".3" stops the run.
        if ((c.kind == Code::E || c.kind == Code::G) && upper() == 'E') {
            ++i_;
            c.m = number();
        }
        out.push_back(c);
    }

    std::string quoted(char q) {
        std::string t;
        ++i_;
        for (;;) {
            if (at_end()) bad("unterminated literal");
            char c = s_[i_++];
            if (c == q) {
                // A doubled quote stands for one quote in the text: 'DON''T' yields DON'T. The
                // other kind of quote needs no doubling.
                if (peek() == q) {
                    t += q;
                    ++i_;
                    continue;
                }
                return t;
            }
            t += c;
        }
    }

    // A view, not a copy: the text must outlive the parser. Codes hold their own strings and do
    // not depend on it.
    std::string_view s_;
    std::size_t i_ = 0;
};

bool any_data(const std::vector<Code>& codes) {
    for (const Code& c : codes)
        if (c.is_data() || (c.kind == Code::Group && any_data(c.group))) return true;
    return false;
}

}  // namespace

Format::Format(std::string_view description) : impl_(std::make_unique<Impl>()) {
    impl_->description = std::string(description);
    std::string_view s = description;
    // A description wrapped in one pair of parentheses is the same description.
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    // The outer pair may go only if the first '(' closes at the last character. "(I5,(I6))" loses
    // it; in "(I5),(I6)" the depth is back at 0 too early, so both groups stay.
    if (b != std::string_view::npos && s[b] == '(' && s[e] == ')') {
        int depth = 0;
        bool outer = true;
        char quote = 0;
        for (std::size_t i = b; i <= e; ++i) {
            char c = s[i];
            if (quote) {
                // A doubled quote closes and at once reopens the literal, so parentheses after it
                // are still skipped.
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') quote = c;
            else if (c == '(') ++depth;
            else if (c == ')' && --depth == 0 && i != e) outer = false;
        }
        if (outer) s = s.substr(b + 1, e - b - 1);
    }
    Parser p(s);
    impl_->codes = p.list(false);
    // Index of the last group at the top level, or 0 if there is none: "I5,2(F8.2),A8" gives 1.
    // `has_data` looks only at the codes from there to the end.
    impl_->revert = 0;
    for (std::size_t i = 0; i < impl_->codes.size(); ++i)
        if (impl_->codes[i].kind == Code::Group) impl_->revert = i;
    impl_->has_data = any_data(
        std::vector<Code>(impl_->codes.begin() + static_cast<std::ptrdiff_t>(impl_->revert), impl_->codes.end()));
    std::vector<Format::Impl::Field> row;
    std::size_t column = 0;
    for (const Code& c : impl_->codes) {
        if ((c.kind != Code::I && c.kind != Code::F) || c.w < 1 || c.repeat < 1) {
            row.clear();
            break;
        }
        for (int r = 0; r < c.repeat; ++r) {
            row.push_back({c.kind, c.w, c.d, c.m, column});
            column += static_cast<std::size_t>(c.w);
        }
    }
    impl_->row = std::move(row);
}

Format::~Format() = default;

}  // namespace io
