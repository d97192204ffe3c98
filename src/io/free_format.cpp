// Free-format lines: output of items on lines of at most 80 columns, input of blank- or
// comma-separated values from whole lines.
#include <algorithm>

#include "io/format_impl.hpp"
#include "io/platform.hpp"

namespace io {

namespace {
constexpr std::size_t MAX_COLUMNS = 80;
}

// Strings already in `lines` are cleared and refilled, so a caller can pass the same vector again.
// With no items the result is one empty line.
void free_format_into(std::span<const Item> items, std::vector<std::string>& lines) {
    std::size_t used = 0;
    // Adding a line may move the vector's strings, which leaves older pointers dangling; `cur`
    // must be set anew from every call.
    auto new_line = [&]() -> std::string& {
        if (used < lines.size()) lines[used].clear();
        else lines.emplace_back();
        return lines[used++];
    };
    std::string* cur = &new_line();
    bool after_number = false;
    std::string field;
    for (const Item& item : items) {
        if (const std::string_view* t = std::get_if<std::string_view>(&item)) {
            std::string_view rest = *t;
            // A text gets a blank before it at the start of a line or after a number, but two
            // texts in a row join without a gap.
            if (cur->empty()) {
                *cur = ' ';
            } else if (after_number) {
                if (cur->size() >= MAX_COLUMNS) {
                    cur = &new_line();
                    *cur = ' ';
                } else {
                    *cur += ' ';
                }
            }
            // A text longer than the room left is split; continuation lines begin with a blank.
            while (cur->size() + rest.size() > MAX_COLUMNS) {
                // With 1 column used, a text of 100 characters puts 79 here and 21 on the next
                // line. The min keeps the unsigned subtraction from wrapping.
                std::size_t room = MAX_COLUMNS - std::min(MAX_COLUMNS, cur->size());
                cur->append(rest.substr(0, room));
                rest.remove_prefix(room);
                cur = &new_line();
                *cur = ' ';
            }
            cur->append(rest);
            after_number = false;
            continue;
        }
        field.clear();
        if (const int32_t* i = std::get_if<int32_t>(&item)) put_int(field, *i, 12);
        else if (const float* f = std::get_if<float>(&item)) put_free_real4(field, *f);
        else put_free_real8(field, std::get<double>(item));
        // A number is never split: a field of 12 characters on a line of 72 would reach 84, so it
        // moves whole to a new line.
        if (!cur->empty() && cur->size() + field.size() > MAX_COLUMNS) {
            cur = &new_line();
            *cur = ' ';
        }
        cur->append(field);
        after_number = true;
    }
    // Drops lines left over from an earlier, longer use of the vector.
    lines.resize(used);
}

namespace {

// Stores one free-format value into its target; false when it does not fit the type.
bool store(std::string_view tok, const Target& t) {
    if (int32_t* const* pi = std::get_if<int32_t*>(&t)) return parse_int_field(tok, **pi);
    if (float* const* pf = std::get_if<float*>(&t)) {
        // Parsed into a local first, so a failed parse leaves the float as it was.
        double v = 0.0;
        if (!parse_real_field(tok, 0, true, v)) return false;
        **pf = static_cast<float>(v);
        return true;
    }
    if (double* const* pd = std::get_if<double*>(&t)) return parse_real_field(tok, 0, false, **pd);
    // Text is cut or blank-padded to the target's length; a negative length counts as 0.
    const TextTarget& tt = std::get<TextTarget>(t);
    *tt.s = fixed(tok, tt.length < 0 ? 0 : static_cast<std::size_t>(tt.length));
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// `i` runs on across lines, so values may be spread over several. At least one line is read even
// for an empty target list, and whatever follows the last value on its line is dropped. Targets
// filled before an error or end of file keep their new values.
ReadStatus read_free_values(const Targets& targets, bool (*next_line)(void* ctx, std::string& line), void* ctx) {
    const std::vector<Target>& list = targets.list();
    std::size_t i = 0;
    std::string line;
    bool first = true;
    while (first || i < list.size()) {
        first = false;
        if (!next_line(ctx, line)) return ReadStatus::EndOfFile;
        std::size_t p = 0, n = line.size();
        while (i < list.size()) {
            while (p < n && blank(line[p])) ++p;
            if (p >= n) break;
            // In "5,,7" the first comma goes with the 5, the second is the empty value, and 7
            // reaches the third item.
            if (line[p] == ',') {  // an empty value: the item keeps its value
                ++p;
                ++i;
                continue;
            }
            std::size_t b = p;
            while (p < n && !blank(line[p]) && line[p] != ',') ++p;
            if (!store(std::string_view(line).substr(b, p - b), list[i++])) return ReadStatus::Error;
            while (p < n && blank(line[p])) ++p;
            // Because this comma is consumed with its value, a line ending in "5," does not skip
            // an item: the next line supplies the second one.
            if (p < n && line[p] == ',') ++p;  // the separator after a value
        }
    }
    return ReadStatus::Ok;
}

}  // namespace io
