#include "driver/nodesearch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "driver/console_log.hpp"
#include "driver/polygeom.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"

namespace driver {

namespace {

void distance_warning(int log, std::string_view what, int32_t k, double d, std::string_view tail) {
    static const io::Format line("A, I6, A, F6.2, A");
    const io::Items warning{std::string_view("   ********** WARNING **********")};
    const io::Items distance{what, k, std::string_view(" IS "), d / 1000.0, tail};
    io::write_free(io::CONSOLE_OUT, warning);
    io::write(io::CONSOLE_OUT, line, distance);
    io::write_free(log, warning);
    io::write(log, line, distance);
}

}  // namespace

int32_t nearest_node(std::span<const double> XG, std::span<const double> YG, double x, double y,
                     double& d) {
    int32_t best = 1;
    double best_d = std::numeric_limits<double>::max();
    double best_d2 = std::numeric_limits<double>::infinity();
    for (std::size_t n = 0; n < XG.size(); ++n) {
        const double dx = XG[n] - x, dy = YG[n] - y;
        const double d2 = dx * dx + dy * dy;
        // sqrt is monotonic: a larger square can never give a strictly smaller distance, so
        // the root is taken only where it can decide.
        if (d2 > best_d2) continue;
        const double dn = std::sqrt(d2);
        if (dn < best_d) {
            best_d = dn;
            best_d2 = d2;
            best = int32_t(n + 1);
        }
    }
    d = best_d;
    return best;
}

void centroid_nodes(const Polygons& poly, std::span<const double> XG, std::span<const double> YG,
                    Search& search, int log) {
    search.NODEC.assign(std::size_t(poly.NPOLY), 0);
    for (int32_t p = 1; p <= poly.NPOLY; ++p) {
        double d = 0.0;
        const std::size_t k = std::size_t(p - 1);
        search.NODEC[k] = nearest_node(XG, YG, search.PCX[k], search.PCY[k], d);
        if (d > 1000.0)
            distance_warning(log, "    NEAREST GRID PT TO POLYGON ", p, d, " KM FROM CENTROID");
    }
}

void station_nodes(const Stations& sta, std::span<const double> XG, std::span<const double> YG,
                   Search& search, int log) {
    search.NODES.assign(std::size_t(sta.NSTA), 0);
    for (int32_t s = 1; s <= sta.NSTA; ++s) {
        double d = 0.0;
        const std::size_t k = std::size_t(s - 1);
        search.NODES[k] = nearest_node(XG, YG, sta.SX[k], sta.SY[k], d);
        if (d > 1000.0) distance_warning(log, "    NEAREST GRID PT TO STATION ", s, d, " KM AWAY");
    }
}

void station_polygons(const Polygons& poly, const Stations& sta, Search& search) {
    search.SPOLY.assign(std::size_t(sta.NSTA), 0);
    std::vector<PreparedPolygon> rings;
    rings.reserve(std::size_t(poly.NPOLY));
    for (int32_t p = 1; p <= poly.NPOLY; ++p) {
        std::vector<double> x = poly.xs(p), y = poly.ys(p);
        rings.emplace_back(int32_t(x.size()), x.data(), y.data());
    }
    for (std::size_t s = 0; s < std::size_t(sta.NSTA); ++s) {
        int32_t found = 0;
        for (std::size_t p = 0; p < rings.size(); ++p)
            if (rings[p].inside(sta.SX[s], sta.SY[s]) == 1) found = int32_t(p + 1);
        if (found == 0) {
            // Outside every polygon: the polygon with the nearest centroid, silently.
            double d = 0.0;
            found = nearest_node(search.PCX, search.PCY, sta.SX[s], sta.SY[s], d);
        }
        search.SPOLY[s] = found;
    }
}

void polygon_nodes(const Polygons& poly, std::span<const double> XG, std::span<const double> YG,
                   Search& search, int log) {
    static const io::Format progress("A, I4, A, I4, A");
    const std::size_t npoly = std::size_t(poly.NPOLY);
    search.NPTS.assign(npoly, 0);
    search.IPTS.assign(npoly, {});
    // Nodes sorted by y (ties by number): each polygon tests only the nodes of its y band.
    // A node with y not a number is inside no polygon.
    std::vector<int32_t> by_y;
    by_y.reserve(XG.size());
    for (std::size_t n = 0; n < YG.size(); ++n)
        if (!std::isnan(YG[n])) by_y.push_back(int32_t(n));
    std::stable_sort(by_y.begin(), by_y.end(), [&](int32_t a, int32_t b) { return YG[std::size_t(a)] < YG[std::size_t(b)]; });
    std::vector<double> ysorted(by_y.size());
    for (std::size_t i = 0; i < by_y.size(); ++i) ysorted[i] = YG[std::size_t(by_y[i])];
    for (int32_t p = 1; p <= poly.NPOLY; ++p) {
        if (p % 100 == 0)
            both_fixed(log, progress,
                       {std::string_view("   CALCULATING POLYGON "), p, std::string_view(" OF "),
                        poly.NPOLY, std::string_view("...")});
        std::vector<double> x = poly.xs(p), y = poly.ys(p);
        const PreparedPolygon ring(int32_t(x.size()), x.data(), y.data());
        std::vector<int32_t>& nodes = search.IPTS[std::size_t(p - 1)];
        if (ring.ylo() < ring.yhi()) {
            auto first = std::upper_bound(ysorted.begin(), ysorted.end(), ring.ylo());
            auto last = std::lower_bound(first, ysorted.end(), ring.yhi());
            const double xhi = ring.xhi();
            for (auto it = first; it != last; ++it) {
                const std::size_t n = std::size_t(by_y[std::size_t(it - ysorted.begin())]);
                if (XG[n] < xhi && ring.inside(XG[n], YG[n]) == 1) nodes.push_back(int32_t(n + 1));
            }
            std::sort(nodes.begin(), nodes.end());
        }
        search.NPTS[std::size_t(p - 1)] = int32_t(nodes.size());
    }
}

}  // namespace driver
