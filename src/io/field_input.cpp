// Reading fixed fields from text lines: implied decimals, blanks ignored, E/D and sign
// exponents, text fields, lines shorter than the description.
#include <charconv>
#include <cmath>
#include <cstring>

#include "io/format_impl.hpp"

namespace io {

// Fills typed targets from fixed-column text, directed by the parsed codes of a Format.
// read_fields fetches a line and lets a Reader walk the codes; while targets remain, it fetches
// another line and walks again from the revert code. The Reader cuts out a slice of columns per
// data code and hands numbers to the two parse functions, keeping its column and next target
// across groups and passes. Unreadable numbers and end of input come back as a status, while a
// target of the wrong type or an infinite value goes to fail. The text-variable readers supply
// their text as a single line.
bool parse_int_field(std::string_view field, int32_t& v) {
    int64_t acc = 0;
    bool neg = false, sign_seen = false, digit_seen = false;
    for (char c : field) {
        // Blanks are dropped wherever they stand, so "1 2" reads as 12 and an all-blank field as
        // 0.
        if (c == ' ' || c == '\t') continue;
        if ((c == '+' || c == '-') && !sign_seen && !digit_seen) {
            sign_seen = true;
            neg = c == '-';
            continue;
        }
        if (c < '0' || c > '9') return false;
        digit_seen = true;
        acc = acc * 10 + (c - '0');
        // Testing after each digit keeps acc far from 64-bit overflow. The limit is one above the
        // largest int32_t so that "-2147483648" gets through; the unsigned 2147483648 is refused
        // after the sign is applied.
        if (acc > 2147483648LL) return false;
    }
    if (neg) acc = -acc;
    if (acc > 2147483647LL) return false;
    v = static_cast<int32_t>(acc);
    return true;
}

// Collects the digits without their point and corrects the power of ten afterwards. A typed point
// overrides d: with d = 2, "12345" gives 123.45 but "1.5" stays 1.5. On false, v is left as it
// was.
bool parse_real_field(std::string_view field, int d, bool want_float, double& v) {
    // Mantissa digits (all of them), digits after a typed point, exponent; then one correctly
    // rounded conversion of "digits e exponent" straight to the receiving type.
    char buf[512];
    int nd = 0;
    uint64_t mant = 0;  // the mantissa digits as an integer while they fit
    bool neg = false, sign_seen = false, point = false;
    int frac = 0;
    long long expo = 0;
    bool in_exp = false, exp_neg = false, exp_sign = false, exp_digit = false;
    for (char c : field) {
        if (c == ' ' || c == '\t') continue;
        if (!in_exp) {
            if (c >= '0' && c <= '9') {
                // 400 digits, leading zeros included, leave room in buf for the 'e' and the
                // exponent appended later.
                if (nd >= 400) return false;
                // Nineteen digits always fit in 64 bits. Further digits go only to buf, and mant
                // is then not used.
                if (nd < 19) mant = mant * 10 + static_cast<uint64_t>(c - '0');
                buf[nd++] = c;
                if (point) ++frac;
            } else if (c == '.' && !point) {
                point = true;
            } else if ((c == '+' || c == '-') && !sign_seen && nd == 0 && !point) {
                sign_seen = true;
                neg = c == '-';
            } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && nd > 0) {
                in_exp = true;
            } else if ((c == '+' || c == '-') && nd > 0) {
                // A sign directly after the digits starts the exponent.
                in_exp = exp_sign = true;
                exp_neg = c == '-';
            } else {
                return false;
            }
            continue;
        }
        if ((c == '+' || c == '-') && !exp_sign && !exp_digit) {
            exp_sign = true;
            exp_neg = c == '-';
        } else if (c >= '0' && c <= '9') {
            exp_digit = true;
            // Stops growing once it reaches 100000, so a long exponent cannot overflow, yet stays
            // far beyond what a double can hold.
            if (expo < 100000) expo = expo * 10 + (c - '0');
        } else {
            return false;
        }
    }
    if (in_exp && !exp_digit) return false;
    if (nd == 0) {
        if (point || sign_seen) return false;  // a lone point or sign is not a number
        v = 0.0;                               // an all-blank field reads as zero
        return true;
    }
    // d applies even when an exponent is typed, as long as there is no point: "125E1" with d = 2
    // gives e = 1 - 2 = -1, so 12.5. "1.25E3" gives 3 - 2 = 1, so 125e1 = 1250.
    long long e = (exp_neg ? -expo : expo) - (point ? frac : d);
    // Exact mantissa and an exactly representable power of ten: one correctly rounded
    // multiplication or division gives the same value as the full conversion.
    static constexpr float P10F[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static constexpr double P10D[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (nd <= 19) {
        // Integers below 2^24 and powers up to 1e10 are exact in a float, so the single operation
        // rounds once. Widening either limit would break that.
        if (want_float && mant < (uint64_t(1) << 24) && e >= -10 && e <= 10) {
            float f = static_cast<float>(mant);
            f = e < 0 ? f / P10F[-e] : f * P10F[e];
            v = neg ? -f : f;
            return true;
        }
        if (!want_float && mant < (uint64_t(1) << 53) && e >= -22 && e <= 22) {
            double g = static_cast<double>(mant);
            g = e < 0 ? g / P10D[-e] : g * P10D[e];
            v = neg ? -g : g;
            return true;
        }
    }
    int n = nd;
    buf[n++] = 'e';
    // to_chars writes no terminator, so the length comes from the returned pointer. The mantissa's
    // sign is not in buf; it is applied after the conversion.
    n = static_cast<int>(std::to_chars(buf + n, buf + sizeof buf, e).ptr - buf);
    if (want_float) {
        float f = 0.0f;
        auto res = std::from_chars(buf, buf + n, f);
        if (res.ec == std::errc::invalid_argument) return false;
        // from_chars leaves f unchanged when out of range, so a value must be set here. Infinity
        // is not refused at this point: field() tests for it and reports it.
        if (res.ec == std::errc::result_out_of_range) f = nd + e > 0 ? HUGE_VALF : 0.0f;
        v = neg ? -f : f;
    } else {
        double g = 0.0;
        auto res = std::from_chars(buf, buf + n, g);
        if (res.ec == std::errc::invalid_argument) return false;
        if (res.ec == std::errc::result_out_of_range) g = nd + e > 0 ? HUGE_VAL : 0.0;
        v = neg ? -g : g;
    }
    return true;
}

namespace {

// Ok means the codes ran out, Stop that a data code found no target left. read_fields starts
// another pass only after Ok.
enum class Outcome { Ok, Stop, EndOfFile, Error };

// Holds the state of one formatted read. Slices handed out by take() point into line_, so they are
// valid only until the next fetch().
class Reader {
public:
    Reader(std::span<const Target> targets, bool (*next)(void*, std::string&), void* ctx, std::string& line)
        : targets_(targets), next_(next), ctx_(ctx), line_(line) {}

    bool first_line() { return fetch(); }
    bool fetch() {
        if (!next_(ctx_, line_)) return false;
        pos_ = 0;
        return true;
    }
    bool targets_left() const { return i_ < targets_.size(); }

    // Walks the codes from index `from`, calling itself for groups. Anything but Ok leaves all
    // nesting levels at once.
    Outcome run(const std::vector<Code>& codes, std::size_t from) {
        for (std::size_t k = from; k < codes.size(); ++k) {
            const Code& c = codes[k];
            switch (c.kind) {
                case Code::Group:
                    for (int r = 0; r < c.repeat; ++r) {
                        Outcome o = run(c.group, 0);
                        if (o != Outcome::Ok) return o;
                    }
                    break;
                case Code::X:
                case Code::TL:
                case Code::T: pos_ = moved(c, pos_); break;
                case Code::Slash:
                    // Lines are fetched whether or not targets are left: "I5,/" with one target
                    // still reads a second line, and gives EndOfFile if there is none.
                    for (int r = 0; r < c.repeat; ++r)
                        if (!fetch()) return Outcome::EndOfFile;
                    break;
                case Code::Lit:
                case Code::P: break;
                default:
                    for (int r = 0; r < c.repeat; ++r) {
                        // Tested before take(), so a surplus data code consumes no columns.
                        if (i_ == targets_.size()) return Outcome::Stop;
                        if (!field(c, targets_[i_++])) return Outcome::Error;
                    }
            }
        }
        return Outcome::Ok;
    }

private:
    // The next w columns (blank beyond the end of the line).
    std::string_view take(std::size_t w) {
        std::size_t p = pos_;
        // The column advances by the full width even past the end of the line. With 7 characters,
        // column offset 5 and w = 5, the slice has 2 characters and the next field starts at 10,
        // which reads as blank.
        pos_ += w;
        if (p >= line_.size()) return {};
        return std::string_view(line_).substr(p, std::min(w, line_.size() - p));
    }

    // Relies on fail not returning: no break follows those calls, so control would otherwise run
    // into the next case.
    bool field(const Code& c, const Target& t) {
        switch (c.kind) {
            case Code::I: {
                std::string_view f = take(static_cast<std::size_t>(c.w));
                if (int32_t* const* pi = std::get_if<int32_t*>(&t)) return parse_int_field(f, **pi);
                fail(IoError::FormatItemMismatch);
            }
            case Code::F:
            case Code::E:
            case Code::G: {
                std::string_view f = take(static_cast<std::size_t>(c.w));
                double v = 0.0;
                // The text holds no infinity: an infinite value is one beyond the variable's range.
                if (float* const* pf = std::get_if<float*>(&t)) {
                    // Asks for float rounding directly, since going through a double first could
                    // round twice.
                    if (!parse_real_field(f, c.d, true, v)) return false;
                    if (std::isinf(v)) fail_out_of_range(f);
                    **pf = static_cast<float>(v);
                    return true;
                }
                if (double* const* pd = std::get_if<double*>(&t)) {
                    // Parses straight into the target, so an out-of-range value is already stored
                    // there when the infinity test runs; the float branch tests before storing.
                    if (!parse_real_field(f, c.d, false, **pd)) return false;
                    if (std::isinf(**pd)) fail_out_of_range(f);
                    return true;
                }
                if (c.kind == Code::G) {
                    if (int32_t* const* pi = std::get_if<int32_t*>(&t)) return parse_int_field(f, **pi);
                }
                fail(IoError::FormatItemMismatch);
            }
            case Code::A: {
                const TextTarget* tt = std::get_if<TextTarget>(&t);
                if (!tt) fail(IoError::FormatItemMismatch);
                std::size_t len = tt->length < 0 ? 0 : static_cast<std::size_t>(tt->length);
                // A negative c.w means no width was given, and the field is then as wide as the
                // target's declared length.
                std::size_t w = c.w < 0 ? len : static_cast<std::size_t>(c.w);
                std::string_view f = take(w);
                std::string& s = *tt->s;
                // The field padded to w columns; a shorter variable takes its rightmost characters.
                if (len <= w) {
                    std::size_t skip = w - len;  // characters of the padded field to drop in front
                    s.assign(len, ' ');
                    // With w = 5 and len = 3, "ABCDE" gives skip = 2 and stores "CDE". If the line
                    // ends after "ABCD", the result is "CD" and a blank.
                    for (std::size_t j = skip; j < f.size(); ++j) s[j - skip] = f[j];
                } else {
                    s.assign(f);
                    s.resize(len, ' ');
                }
                return true;
            }
            default: return true;
        }
    }

    std::span<const Target> targets_;
    bool (*next_)(void*, std::string&);
    void* ctx_;
    std::string& line_;
    std::size_t pos_ = 0;
    std::size_t i_ = 0;
};

struct TextSource {
    std::string_view text;
    bool given = false;
};

// Supplies the text once and then reports end of input, so a slash or another pass over the codes
// ends in EndOfFile.
bool text_next(void* ctx, std::string& line) {
    auto* s = static_cast<TextSource*>(ctx);
    if (s->given) return false;
    s->given = true;
    line.assign(s->text);
    return true;
}

}  // namespace

// Targets filled before an error or end of input keep their new values. One line is consumed even
// when the target list is empty.
ReadStatus read_fields(const Format& f, const Targets& targets, bool (*next_line)(void* ctx, std::string& line),
                       void* ctx) {
    const Format::Impl& fi = f.impl();
    static thread_local std::string line;  // reused: a read never runs inside another
    Reader r(targets.list(), next_line, ctx, line);
    if (!r.first_line()) return ReadStatus::EndOfFile;
    Outcome o = r.run(fi.codes, 0);
    while (o == Outcome::Ok && r.targets_left()) {
        // Without a data code no pass could use up a target, and the loop would only swallow lines
        // until the input ended.
        if (!fi.has_data) fail(IoError::FormatItemMismatch);
        if (!r.fetch()) return ReadStatus::EndOfFile;
        // Three integer targets with the single code I5 therefore take three lines, one per pass.
        o = r.run(fi.codes, fi.revert);
    }
    if (o == Outcome::EndOfFile) return ReadStatus::EndOfFile;
    if (o == Outcome::Error) return ReadStatus::Error;
    return ReadStatus::Ok;
}

// Only end of input and unreadable numbers become a status; a type mismatch or an infinite value
// still goes through fail.
ReadStatus try_read_text(std::string_view text, const Format& f, const Targets& targets) {
    ErrorScope scope(0, {});
    TextSource src{text};
    return read_fields(f, targets, text_next, &src);
}

namespace {

// read_text within the error context of its caller.
void read_text_in_context(std::string_view text, const Format& f, const Targets& targets) {
    TextSource src{text};
    ReadStatus s = read_fields(f, targets, text_next, &src);
    if (s == ReadStatus::EndOfFile) fail(IoError::EndOfFile);
    if (s == ReadStatus::Error) fail(IoError::InputConversion);
}

}  // namespace

void read_text(std::string_view text, const Format& f, const Targets& targets) {
    ErrorScope scope(0, {});
    read_text_in_context(text, f, targets);
}

// The scope must be set up before reading, because fail can be called from deep inside the Reader.
void read_text(std::string_view text, const Format& f, const Targets& targets, int channel, std::string_view name) {
    ErrorScope scope(channel, name);
    read_text_in_context(text, f, targets);
}

}  // namespace io
