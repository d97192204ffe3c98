#pragma once
// Internals of the record layer shared by its source files: the parsed form of a line
// description, the number-to-text conversions, and the channel/file an error is reported against.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/format.hpp"
#include "io/stop.hpp"

namespace io {

/// One code of a parsed line description.
struct Code {
    enum Kind : uint8_t { I, F, E, G, A, X, T, TL, Slash, Lit, P, Group };
    Kind kind = X;
    int repeat = 1;   ///< repeat count (data codes and groups), count for X/Slash
    int w = -1;       ///< width (-1: A without width); column for T; count for X/TL
    int d = 0;        ///< digits after the point
    int m = -1;       ///< minimum digits of Iw.m (-1: none); exponent digits of Ew.dEe (-1: auto)
    int k = 0;        ///< scale factor of kP
    std::string lit;  ///< literal text
    std::vector<Code> group;

    bool is_data() const { return kind <= A; }
};

/// The column position after a position code (X and TR move right, TL left but not before the
/// first column, T to column c), from position `pos` (0-based).
inline std::size_t moved(const Code& c, std::size_t pos) {
    const std::size_t n = static_cast<std::size_t>(c.w);
    if (c.kind == Code::X) return pos + n;
    if (c.kind == Code::TL) return pos > n ? pos - n : 0;
    return n - 1;  // T: column c
}

struct Format::Impl {
    std::string description;
    std::vector<Code> codes;  ///< top level
    std::size_t revert = 0;   ///< index where the description starts again when items outlast it
    bool has_data = false;    ///< whether the part from `revert` on has a data code (else items
                              ///< that outlast the description could never be placed)
    /// A description of I and F codes with widths alone (a table row): its fields one by one,
    /// repeats spelled out, each with its first column in the line; empty for any other.
    struct Field {
        Code::Kind kind;
        int w, d, m;
        std::size_t column;
    };
    std::vector<Field> row;
};

/// The channel and file name that an error termination raised inside the layer names.
struct ErrorContext {
    int channel = 0;
    std::string_view name;
};
/// Sets the error context for its lifetime (restores the previous one after).
class ErrorScope {
public:
    ErrorScope(int channel, std::string_view name);
    ~ErrorScope();
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;

private:
    ErrorContext saved_;
};
/// Error termination against the current error context.
[[noreturn]] void fail(IoError kind);

/// Appends exactly w columns: Iw.m (m < 0: no minimum).
void put_int(std::string& out, int64_t v, int w, int m = -1);
/// Appends exactly w columns: Fw.d.
void put_fixed(std::string& out, double x, int w, int d);
/// Iw.m into the w blank columns at f.
void put_int_at(char* f, int64_t v, int w, int m = -1);
/// Fw.d into the w blank columns at f, as put_fixed writes it, for the values its exact
/// integer form covers; false (nothing written) for any other.
bool put_fixed_at(char* f, double x, int w, int d);
/// Appends exactly w columns: Ew.d with scale factor k; exp_digits 2 (3-digit exponents drop
/// the letter), or a fixed count of exponent digits.
void put_exp(std::string& out, double x, int w, int d, int k, int exp_digits = -1);
/// Appends exactly w columns: Gw.d with scale factor k for its exponent form.
void put_general(std::string& out, double x, int w, int d, int k);
/// Free-format number fields.
void put_free_real4(std::string& out, float x);
void put_free_real8(std::string& out, double x);

/// Appends the lines of items formatted by a parsed description to `out`.
void format_text(const Format::Impl& f, std::span<const Item> items, TextLines& out);
/// Formats items by a parsed description into lines (without line ends); `lines` is cleared
/// first, its strings reused.
void format_into(const Format::Impl& f, std::span<const Item> items, std::vector<std::string>& lines);

/// Builds free-format output lines of items.
void free_format_into(std::span<const Item> items, std::vector<std::string>& lines);

/// Parses one numeric field: integer / real rules of fixed-field input. False on a bad field.
bool parse_int_field(std::string_view field, int32_t& v);
bool parse_real_field(std::string_view field, int d, bool want_float, double& v);

/// Status of reading free-format values from whole lines supplied by `next_line`.
ReadStatus read_free_values(const Targets& targets, bool (*next_line)(void* ctx, std::string& line), void* ctx);

}  // namespace io
