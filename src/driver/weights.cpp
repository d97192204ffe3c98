/*
 * Gathers per-polygon tracer results from several model runs into one polygon-by-station table,
 * scales it to shares and prints it as text. The table is sized first, then each run fills its own
 * block of columns, and write_weights finishes the work once every column is in. Polygons,
 * stations and nodes count from 1 in the tables, while the plain vectors beside them count from 0,
 * hence the many "- 1" subscripts.
 */
#include "driver/weights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "driver/console_log.hpp"
#include "driver/replace_file.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

namespace driver {

namespace {

// The line layouts are texts of at most 20 characters, their enclosing parentheses
// included; the comma line's layout no longer fits with 100 stations or more.
constexpr std::size_t LAYOUT_LENGTH = 20;

// The 2 added stands for the parentheses, which the text itself lacks. With 99 stations the comma
// layout is 18 characters and just fits; with 100 it is 19 and ends the run.
std::string layout(const std::string& text) {
    if (text.size() + 2 > LAYOUT_LENGTH) io::error_termination(io::IoError::OutputOverflow, 0, "");
    return text;
}

// "r(...)" with r stations, or nothing at all without stations.
std::string repeated(int32_t r, const std::string& group) { return r > 0 ? std::to_string(r) + group : std::string(); }

}  // namespace

void create_weights(Weights& wgt, int32_t NPOLY, int32_t NSTA) { wgt.WGT = Table<double>(NPOLY, NSTA, 0.0); }

void store_weights(Weights& wgt, const Search& search, const Results& res, int32_t FIRST, int32_t NC) {
    // Guards both ends, so a node number of 0 is never used as a row of CRES.
    auto held = [&](int32_t n) { return n >= 1 && n <= res.NPR; };
    for (int32_t p = 1; p <= wgt.WGT.rows(); ++p) {
        const std::vector<int32_t>& nodes = search.IPTS[std::size_t(p - 1)];
        const int32_t centroid = search.NODEC[std::size_t(p - 1)];
        for (int32_t k = 1; k <= NC; ++k) {
            double value = 0.0;
            // A tracer beyond NQ skips the lookup but still stores its 0, so all NC columns of the
            // run are overwritten.
            if (k <= res.NQ) {
                double sum = 0.0;
                int32_t count = 0;
                for (int32_t n : nodes)
                    if (held(n)) {
                        sum += double(res.CRES(n, k));
                        ++count;
                    }
                // The mean is over the held nodes only: with NPR = 10, nodes 4, 9 and 12 holding
                // 2.0, 4.0 and nothing give 6.0 / 2 = 3.0.
                if (count > 0) value = sum / double(count);
                else if (held(centroid)) value = double(res.CRES(centroid, k));
            }
            wgt.WGT(p, FIRST + k - 1) = value;
        }
    }
}

void normalise_weights(Weights& wgt) {
    Table<double>& W = wgt.WGT;
    for (int32_t s = 1; s <= W.cols(); ++s) {
        // Starting below every finite number lets a column of negative values show its true
        // maximum; starting at 0 would hide the m < 0.0 case.
        double m = -std::numeric_limits<double>::infinity();
        for (int32_t p = 1; p <= W.rows(); ++p) m = std::max(m, W(p, s));
        for (int32_t p = 1; p <= W.rows(); ++p) {
            if (m < 0.0) W(p, s) = WEIGHT_FLAG;
            else if (m == 0.0) W(p, s) = 0.0;
            else W(p, s) /= m;
        }
    }
    // Rows come second so that the finished shares of a polygon add up to 1. Columns (2, 4) and
    // (1, 4) first become (0.5, 1) and (0.25, 1); polygon 1 then has t = 0.75 and ends with 0.667
    // and 0.333.
    for (int32_t p = 1; p <= W.rows(); ++p) {
        double t = 0.0;
        for (int32_t s = 1; s <= W.cols(); ++s) t += W(p, s);
        for (int32_t s = 1; s <= W.cols(); ++s) {
            if (t <= 0.0) W(p, s) = WEIGHT_FLAG;
            else W(p, s) /= t;
        }
    }
}

void refuse_undefined_weights(const Weights& wgt, const Stations& sta, int log) {
    const Table<double>& W = wgt.WGT;
    for (int32_t p = 1; p <= W.rows(); ++p)
        for (int32_t s = 1; s <= W.cols(); ++s)
            if (std::isnan(W(p, s)))
                error_report(log, "WEIGHT OF POLYGON " + std::to_string(p) + " FOR STATION " + std::to_string(s) +
                                      " (" + std::string(io::trim_right(sta.SNAME[std::size_t(s - 1)])) +
                                      ") IS NOT A NUMBER");
}

std::string weights_header(const Stations& sta) {
    const int32_t nsta = sta.NSTA;
    const io::Format header(nsta > 0 ? layout("A," + repeated(nsta, "(A8,',',1X)")) : std::string("A"));
    io::Items names{std::string_view("        , ")};
    // Sized before the loop because the views handed to names point into these strings, which must
    // not move until the lines are formatted.
    std::vector<std::string> trimmed(static_cast<std::size_t>(nsta));
    for (std::size_t s = 0; s < trimmed.size(); ++s) {
        trimmed[s] = std::string(io::trim_right(sta.SNAME[s]));
        names << std::string_view(trimmed[s]);
    }
    std::string text;
    for (const std::string& line : io::format_lines(header, names)) {
        if (!text.empty()) text.append("\r\n");
        text.append(line);
    }
    return text;
}

void write_weights_file(std::string_view WTF, const Weights& wgt, const Search& search, const Stations& sta, int log) {
    const std::string name(io::trim_right(WTF));
    both_free(log, {std::string_view(" ")});
    both_free(log,
              {std::string_view("WRITING FINAL WEIGHTS TO FILE "), std::string_view(name), std::string_view("...")});
    // The whole file is made first and then replaces the old one, so that a failed write
    // leaves an earlier weights file as it was.
    std::string bytes;
    auto add = [&](const io::Format& f, const io::Items& items) {
        for (const std::string& line : io::format_lines(f, items)) bytes.append(line).append("\r\n");
    };
    const Table<double>& W = wgt.WGT;
    // The header counts its names from sta.NSTA but the lines below count from the table, so the
    // two must agree.
    const int32_t nsta = W.cols();
    bytes.append(weights_header(sta)).append("\r\n");

    // For 3 stations this is "I8,A,3(F9.6,A),I8". The flag value fills F9.6 exactly, as -9.990000.
    const io::Format comma(layout("I8,A," + repeated(nsta, "(F9.6,A),") + "I8"));
    for (int32_t p = 1; p <= W.rows(); ++p) {
        io::Items items{p, std::string_view(",")};
        for (int32_t s = 1; s <= nsta; ++s) items << W(p, s) << std::string_view(",");
        items << search.NPTS[std::size_t(p - 1)];
        add(comma, items);
    }
    // The same rows again without commas; the wider F10.6 keeps a blank before the flag value.
    const io::Format fixed(layout("I8," + repeated(nsta, "F10.6,") + "I8"));
    for (int32_t p = 1; p <= W.rows(); ++p) {
        io::Items items{p};
        for (int32_t s = 1; s <= nsta; ++s) items << W(p, s);
        items << search.NPTS[std::size_t(p - 1)];
        add(fixed, items);
    }
    const std::string failure = replace_file(name, bytes);
    // A failed write is reported on the error stream as every file's is, after the report.
    if (!failure.empty())
        error_report(log, "WEIGHTS FILE NOT WRITTEN: " + name + " (" + failure + ")",
                     io::write_failure_message(name, failure));
}

void warn_unreached_polygons(const Weights& wgt, int log) {
    static const io::Format line("A, I6, A");
    const Table<double>& W = wgt.WGT;
    for (int32_t p = 1; p <= W.rows(); ++p) {
        bool flagged = W.cols() > 0;
        // Exact comparison works because normalisation assigns the constant itself to a flagged
        // row and does not divide it afterwards.
        for (int32_t s = 1; s <= W.cols() && flagged; ++s) flagged = W(p, s) == WEIGHT_FLAG;
        if (!flagged) continue;
        both_free(log, {std::string_view("   ********** WARNING **********")});
        both_fixed(
            log, line,
            {std::string_view("    NO TRACER REACHES POLYGON "), p, std::string_view(": ITS WEIGHTS ARE -9.99")});
    }
}

// The warning looks for flags that only normalisation sets, and the refusal comes before any
// writing, so a run it ends leaves an earlier weights file alone.
void write_weights(std::string_view WTF, Weights& wgt, const Search& search, const Stations& sta, int log) {
    normalise_weights(wgt);
    warn_unreached_polygons(wgt, log);
    refuse_undefined_weights(wgt, sta, log);
    write_weights_file(WTF, wgt, search, sta, log);
}

}  // namespace driver
