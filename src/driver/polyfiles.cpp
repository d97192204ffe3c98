#include "driver/polyfiles.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "driver/console_log.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"

namespace driver {

namespace {

// Station records after the last one the count announces are not read: a count that stands
// a column off (columns 20-25 then hold only part of it) would otherwise lose them unsaid.
void warn_unread_stations(int32_t NSTA, int log) {
    int32_t more = 0;
    for (;;) {
        int32_t number = 0;
        double x = 0.0, y = 0.0;
        std::string name;
        if (io::try_read_free(STATION_CHANNEL, {&number, &x, &y, io::text(name, SNAME_LENGTH)}) != io::ReadStatus::Ok)
            break;
        ++more;
    }
    if (more == 0) return;
    const std::string unread = "    " + std::to_string(more) + " STATION RECORDS AFTER THE " + std::to_string(NSTA) +
                               " COUNTED (COLUMNS 20-25) WERE NOT READ";
    both_free(log, {std::string_view("   ********** WARNING **********")});
    both_free(log, {std::string_view(unread)});
}

}  // namespace

void read_polygon_file(std::string_view POLYF, Polygons& poly, int log) {
    const std::string name(io::trim_right(POLYF));
    io::open(POLYGON_CHANNEL, name, io::Status::Unknown, io::Form::Text);
    int32_t NPOLY = 0;
    io::read_free(POLYGON_CHANNEL, {&NPOLY});
    both_free(log, {std::string_view("   NUMBER OF POLYGONS = "), NPOLY});
    if (NPOLY < 0) error_report(log, "NUMBER OF POLYGONS IS NEGATIVE: " + std::to_string(NPOLY));
    // The tables grow as polygons are read, so that a count the file does not hold cannot
    // claim memory before the file ends.
    std::vector<int32_t> NV;
    std::vector<double> xs, ys;  // MAXVERT slots per polygon read
    int32_t most = std::numeric_limits<int32_t>::min();
    for (int32_t p = 1; p <= NPOLY; ++p) {
        int32_t nv = 0;
        io::read_free(POLYGON_CHANNEL, {&nv});
        // A polygon without vertices would sit at the origin and take that node's weights.
        if (nv < 1)
            error_report(log,
                         "POLYGON " + std::to_string(p) + " HAS NO VERTICES (VERTEX COUNT " + std::to_string(nv) + ")");
        NV.push_back(nv);
        most = std::max(most, nv);
        xs.resize(xs.size() + MAXVERT, 0.0);
        ys.resize(ys.size() + MAXVERT, 0.0);
        double* px = xs.data() + xs.size() - MAXVERT;
        double* py = ys.data() + ys.size() - MAXVERT;
        for (int32_t v = 1; v <= nv; ++v) {
            double x = 0.0, y = 0.0;
            io::read_free(POLYGON_CHANNEL, {&x, &y});
            if (v <= MAXVERT) {
                px[v - 1] = x;
                py[v - 1] = y;
            }
        }
    }
    poly.NPOLY = NPOLY;
    poly.NV = std::move(NV);
    poly.PX = Table<double>(NPOLY, MAXVERT);
    poly.PY = Table<double>(NPOLY, MAXVERT);
    for (int32_t p = 1; p <= NPOLY; ++p)
        for (int32_t v = 1; v <= MAXVERT; ++v) {
            poly.PX(p, v) = xs[std::size_t(p - 1) * MAXVERT + std::size_t(v - 1)];
            poly.PY(p, v) = ys[std::size_t(p - 1) * MAXVERT + std::size_t(v - 1)];
        }
    both_free(log, {std::string_view("   MAXIMUM NODES PER POLYGON = "), most});
    both_free(log, {std::string_view("   MAXIMUM ALLOWED NODES PER POLYGON = "), MAXVERT});
    if (most > MAXVERT) error_report(log, "A POLYGON HAS MORE THAN 99 VERTICES: " + std::to_string(most));
    io::close(POLYGON_CHANNEL);
}

void read_station_file(std::string_view STAF, Stations& sta, int log) {
    static const io::Format count("19X, I6");
    const std::string name(io::trim_right(STAF));
    io::open(STATION_CHANNEL, name, io::Status::Unknown, io::Form::Text);
    int32_t NSTA = 0;
    // The count stands in character columns: a tab in the title before it is one column.
    io::read(STATION_CHANNEL, count, {&NSTA}, io::Tabs::OneColumn);
    // The weights file holds at most 99 station columns: refuse more now, before any model run.
    if (NSTA > MAXSTA) error_report(log, "TOO MANY STATIONS: " + std::to_string(NSTA) + " (AT MOST 99 ALLOWED)");
    if (NSTA < 0) error_report(log, "NUMBER OF STATIONS IS NEGATIVE: " + std::to_string(NSTA));
    sta.NSTA = NSTA;
    sta.SX.assign(std::size_t(NSTA), 0.0);
    sta.SY.assign(std::size_t(NSTA), 0.0);
    sta.SNAME.assign(std::size_t(NSTA), std::string(SNAME_LENGTH, ' '));
    for (std::size_t s = 0; s < std::size_t(NSTA); ++s) {
        int32_t unused = 0;
        io::read_free(STATION_CHANNEL, {&unused, &sta.SX[s], &sta.SY[s], io::text(sta.SNAME[s], SNAME_LENGTH)});
    }
    if (NSTA > 0) warn_unread_stations(NSTA, log);  // a count of 0 is refused after reading
    io::close(STATION_CHANNEL);
}

}  // namespace driver
