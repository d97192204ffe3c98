/*
 * Reads a weights file in full and hands back its table only once the whole text has agreed with
 * the station file, the polygon file and itself. Control runs strictly forward through one
 * channel: header, comma-separated table, then a blank-separated repeat of the same rows. The
 * small parsing helpers return views into the line they are given, so their results last only as
 * long as that string is unchanged. Any mismatch ends in a refusal through the reader, which
 * carries the file name and the current line number for the message.
 */
#include "weights_map/weights_file.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "driver/console_log.hpp"
#include "driver/weights.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/channel_numbers.hpp"

namespace weights_map {

namespace {

using sv = std::string_view;

// Strips blanks only, so a tab or carriage return stays in the field and later makes it fail as a
// number.
sv trimmed(sv s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == sv::npos) return {};
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

/// The fields of a line between its commas, each trimmed.
std::vector<sv> comma_fields(sv line) {
    // Empty fields are kept, because position decides meaning: "1, 0.5,,7" gives four fields, the
    // third empty, and a trailing comma gives an empty last one.
    std::vector<sv> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(trimmed(line.substr(start, comma == sv::npos ? sv::npos : comma - start)));
        if (comma == sv::npos) return fields;
        start = comma + 1;
    }
}

/// The fields of a line between runs of blanks.
std::vector<sv> blank_fields(sv line) {
    // Unlike the comma split, this never yields an empty field, so the width of the column padding
    // does not matter.
    std::vector<sv> fields;
    std::size_t k = 0;
    while (k < line.size()) {
        const std::size_t first = line.find_first_not_of(' ', k);
        if (first == sv::npos) break;
        std::size_t last = line.find(' ', first);
        if (last == sv::npos) last = line.size();
        fields.push_back(line.substr(first, last - first));
        k = last;
    }
    return fields;
}

template <class T>
bool number(sv field, T& value) {
    // The whole field must be used up: "12x" stops at the x and is refused, as is a fraction read
    // into an integer.
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    const auto [stop, ec] = std::from_chars(field.data(), end, value);
    return ec == std::errc() && stop == end;
}

/// A weight the program writes: a number from 0 to 1, or the flag of a polygon no tracer reaches.
bool is_weight(double w) { return (w >= 0.0 && w <= 1.0) || w == driver::WEIGHT_FLAG; }

/// The rounding of six decimals in each of up to 99 columns leaves a row's sum this close to 1.
constexpr double SUM_TOLERANCE = 1e-4;

struct Reader {
    std::string name;
    int log;
    int32_t line_number = 0;

    // Callers go on to use the values they have just checked, so they rely on this not returning.
    [[noreturn]] void refuse(const std::string& what) const {
        driver::error_report(log, "WEIGHTS FILE " + name + " " + what);
    }
    [[noreturn]] void refuse_line(const std::string& what) const {
        refuse("LINE " + std::to_string(line_number) + ": " + what);
    }
    bool next(std::string& line) {
        if (!io::read_line(driver::WEIGHTS_READ_CHANNEL, line)) return false;
        ++line_number;
        return true;
    }
};

/// The station names of a header line as the program writes them (each field between commas,
/// trimmed; the first field is the polygon column's empty heading).
std::vector<sv> header_names(sv header) {
    std::vector<sv> fields = comma_fields(header);
    if (!fields.empty()) fields.erase(fields.begin());
    // A header ending in a comma leaves one empty field at the end, which is no station name.
    if (!fields.empty() && fields.back().empty()) fields.pop_back();
    return fields;
}

}  // namespace

bool unreached(const WeightsTable& t, int32_t p) {
    for (int32_t s = 1; s <= t.W.cols(); ++s)
        if (t.W(p, s) != driver::WEIGHT_FLAG) return false;
    // With no columns the loop finds nothing to contradict it, yet such a row does not count as
    // unreached.
    return t.W.cols() > 0;
}

void read_weights_file(sv WTF, const driver::Stations& sta, sv STAF, const driver::Polygons& poly, sv POLYF,
                       WeightsTable& table, int log) {
    Reader in{std::string(io::trim_right(WTF)), log};
    if (io::is_directory(in.name)) driver::error_report(log, "WEIGHTS FILE IS A DIRECTORY: " + in.name);
    if (!io::file_exists(in.name)) driver::error_report(log, "WEIGHTS FILE NOT FOUND: " + in.name);
    io::open(driver::WEIGHTS_READ_CHANNEL, in.name, io::Status::Old, io::Form::Text);

    const int32_t NSTA = sta.NSTA;
    const std::string staf(io::trim_right(STAF)), polyf(io::trim_right(POLYF));
    std::string line;
    if (!in.next(line)) in.refuse("IS EMPTY");
    // Kept in a named string because the views in wanted point into it.
    const std::string expected = driver::weights_header(sta);
    const std::vector<sv> found = header_names(line), wanted = header_names(expected);
    if (found.size() != wanted.size())
        in.refuse("HAS " + std::to_string(found.size()) + " STATION COLUMNS, THE STATION FILE " + staf + " HAS " +
                  std::to_string(NSTA) + " STATIONS");
    for (std::size_t k = 0; k < found.size(); ++k)
        if (found[k] != wanted[k])
            in.refuse("DOES NOT BELONG TO THE STATION FILE " + staf + ": COLUMN " + std::to_string(k + 1) + " IS \"" +
                      std::string(found[k]) + "\", STATION " + std::to_string(k + 1) + " IS \"" +
                      std::string(wanted[k]) + "\"");

    // The first table: one comma-separated row per polygon.
    std::vector<double> W;
    std::vector<int32_t> NPTS;
    bool more = in.next(line);
    // The first line without a comma ends this table and stays in line, where the second table's
    // loop picks it up.
    for (; more && line.find(',') != std::string::npos; more = in.next(line)) {
        const std::vector<sv> fields = comma_fields(line);
        const int32_t p = int32_t(NPTS.size()) + 1;
        // Polygon number, NSTA weights and node count; once this holds, fields[s] is the weight of
        // station s.
        if (fields.size() != std::size_t(NSTA) + 2)
            in.refuse_line(std::to_string(fields.size()) + " VALUES WHERE " + std::to_string(NSTA + 2) +
                           " ARE EXPECTED");
        int32_t number_read = 0, nodes = 0;
        if (!number(fields.front(), number_read) || number_read != p)
            in.refuse_line("POLYGON NUMBER \"" + std::string(fields.front()) + "\" WHERE " + std::to_string(p) +
                           " IS EXPECTED");
        if (!number(fields.back(), nodes) || nodes < 0)
            in.refuse_line("NODE COUNT \"" + std::string(fields.back()) + "\" IS NOT A COUNT");
        double sum = 0.0;
        int32_t flagged = 0;
        for (int32_t s = 1; s <= NSTA; ++s) {
            double w = 0.0;
            const sv field = fields[std::size_t(s)];
            if (!number(field, w) || !is_weight(w))
                in.refuse_line("WEIGHT \"" + std::string(field) + "\" OF STATION " + std::to_string(s) +
                               " IS NOT A WEIGHT");
            W.push_back(w);
            sum += w;
            flagged += w == driver::WEIGHT_FLAG ? 1 : 0;
        }
        if (flagged != 0 && flagged != NSTA) in.refuse_line("SOME WEIGHTS ARE -9.99, NOT ALL");
        // With 99 weights each rounded by at most 0.0000005, the sum is off by about 0.00005, half
        // the tolerance. Flagged rows skip this test.
        if (flagged == 0 && std::fabs(sum - 1.0) > SUM_TOLERANCE) in.refuse_line("THE WEIGHTS DO NOT SUM TO 1");
        NPTS.push_back(nodes);
    }
    const int32_t rows = int32_t(NPTS.size());
    if (rows != poly.NPOLY)
        in.refuse("HAS " + std::to_string(rows) + " POLYGON ROWS, THE POLYGON FILE " + polyf + " HAS " +
                  std::to_string(poly.NPOLY) + " POLYGONS");

    // The second table repeats the first in fixed columns: a file cut short ends in it.
    for (int32_t p = 1; p <= rows; ++p, more = in.next(line)) {
        if (!more)
            in.refuse("ENDS AFTER " + std::to_string(p - 1) + " OF THE " + std::to_string(rows) +
                      " ROWS OF ITS SECOND TABLE");
        const std::vector<sv> fields = blank_fields(line);
        // The field count comes first, since the short-circuited tests after it index into fields.
        bool same = fields.size() == std::size_t(NSTA) + 2;
        int32_t value = 0;
        same = same && number(fields.front(), value) && value == p;
        same = same && number(fields.back(), value) && value == NPTS[std::size_t(p - 1)];
        for (int32_t s = 1; same && s <= NSTA; ++s) {
            double w = 0.0;
            // Exact comparison works because equal decimals parse to the same double. W is stored
            // row by row: with NSTA 5, row 2 and station 3 sit at index 1 * 5 + 2 = 7.
            same = number(fields[std::size_t(s)], w) &&
                   w == W[std::size_t(p - 1) * std::size_t(NSTA) + std::size_t(s - 1)];
        }
        if (!same) in.refuse_line("DOES NOT REPEAT ROW " + std::to_string(p) + " OF THE FIRST TABLE");
    }
    // The loop's last step has already read one line past the final row; a blank one is accepted.
    if (more && !trimmed(line).empty()) in.refuse_line("MORE LINES THAN THE TWO TABLES HOLD");
    io::close(driver::WEIGHTS_READ_CHANNEL);

    // The caller's table is first touched here, so a refused file leaves it as it was.
    table.W = driver::Table<double>(rows, NSTA);
    for (int32_t p = 1; p <= rows; ++p)
        for (int32_t s = 1; s <= NSTA; ++s)
            table.W(p, s) = W[std::size_t(p - 1) * std::size_t(NSTA) + std::size_t(s - 1)];
    table.NPTS = std::move(NPTS);
}

}  // namespace weights_map
