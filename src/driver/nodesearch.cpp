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

// The nearest of the nodes offered in turn, at offsets dx, dy from the point: the first of the
// least distance (node 1 and the largest 8-byte real while none is nearer).
struct Nearest {
    int32_t node = 1;
    double d = std::numeric_limits<double>::max();
    double d2 = std::numeric_limits<double>::infinity();
    void offer(int32_t n, double dx, double dy) {
        const double s = dx * dx + dy * dy;
        // sqrt is monotonic: a larger square can never give a strictly smaller distance, so
        // the root is taken only where it can decide.
        if (s > d2) return;
        const double dn = std::sqrt(s);
        if (dn < d) {
            d = dn;
            d2 = s;
            node = n;
        }
    }
};

// The finite grid nodes that `active` marks (all when it is empty) arranged for the polygon
// test in a uniform grid of cells over their bounding box. A polygon's nodes are the indexed
// nodes of its bounding box that pass its test (no node outside the box, nor one whose
// coordinates are not finite, can pass it): the same result as testing every indexed node.
class NodeIndex {
public:
    NodeIndex(std::span<const double> XG, std::span<const double> YG, std::span<const bool> active)
        : XG_(XG), YG_(YG), active_(active) {
        const std::size_t n = XG.size();
        for (std::size_t k = 0; k < n; ++k) {
            if (indexed(k)) {
                x0_ = std::min(x0_, XG[k]);
                x1_ = std::max(x1_, XG[k]);
                y0_ = std::min(y0_, YG[k]);
                y1_ = std::max(y1_, YG[k]);
            }
        }
        // About four nodes per cell.
        cells_ = std::max<std::size_t>(1, std::size_t(std::sqrt(double(n) / 4.0)));
        cw_ = x1_ > x0_ ? (x1_ - x0_) / double(cells_) : 1.0;
        ch_ = y1_ > y0_ ? (y1_ - y0_) / double(cells_) : 1.0;
        start_.assign(cells_ * cells_ + 1, 0);
        for (std::size_t k = 0; k < n; ++k)
            if (indexed(k)) ++start_[cell(XG[k], YG[k]) + 1];
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(start_.back());
        std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            if (indexed(k)) members_[fill[cell(XG[k], YG[k])]++] = int32_t(k);
    }

    /// [out] nodes: the nodes (1-based, increasing) that the polygon's test finds inside.
    void inside(const PreparedPolygon& ring, std::vector<int32_t>& nodes) const {
        nodes.clear();
        if (!ring.finite()) {
            for (std::size_t k = 0; k < XG_.size(); ++k)
                if (used(k) && ring.inside(XG_[k], YG_[k]) == 1) nodes.push_back(int32_t(k + 1));
            return;
        }
        if (!(ring.ylo() < ring.yhi()) || members_.empty()) return;
        const double xlo = ring.xlo(), xhi = ring.xhi(), ylo = ring.ylo(), yhi = ring.yhi();
        const std::size_t i0 = column(xlo), i1 = column(xhi), j0 = row(ylo), j1 = row(yhi);
        for (std::size_t j = j0; j <= j1; ++j)
            for (std::size_t i = i0; i <= i1; ++i) {
                const std::size_t c = j * cells_ + i;
                for (std::size_t m = start_[c]; m < start_[c + 1]; ++m) {
                    const std::size_t k = std::size_t(members_[m]);
                    const double px = XG_[k], py = YG_[k];
                    if (px >= xlo && px < xhi && py > ylo && py < yhi && ring.inside(px, py) == 1)
                        nodes.push_back(int32_t(k + 1));
                }
            }
        std::sort(nodes.begin(), nodes.end());
    }

    /// nearest_node(XG, YG, x, y, d, active) over the same nodes: the cells are searched ring by
    /// ring around the point's cell until no node beyond the rings can be as near as the nearest
    /// one found, and the candidates are then taken in node order by nearest_node's own rule.
    int32_t nearest(double x, double y, double& d) const {
        const double u = (x - x0_) / cw_, v = (y - y0_) / ch_;
        // Far beyond the grid, or not finite (which no node is near), the plain search decides.
        constexpr double FAR = 1.0e6;
        if (members_.empty() || !(std::fabs(u) < FAR) || !(std::fabs(v) < FAR))
            return nearest_node(XG_, YG_, x, y, d, active_);
        const int64_t n = int64_t(cells_);
        const int64_t ci = int64_t(std::floor(u)), cj = int64_t(std::floor(v));
        // A node in column i lies at (x - x0) / cw in [i, i + 1), or at or beyond cells - 1 in the
        // last column; so a node outside the square of cells within r of the point's cell lies
        // at least r cells away along x or y (less a little for rounding: one part in a million
        // of a cell).
        const double cell = std::min(cw_, ch_);
        const double slack = 1.0e-6 * cell;
        const auto dist = [](int64_t a, int64_t lo, int64_t hi) { return a < lo ? lo - a : (a > hi ? a - hi : 0); };
        const int64_t first = std::max(dist(ci, 0, n - 1), dist(cj, 0, n - 1));
        const int64_t last = std::max({ci, n - 1 - ci, cj, n - 1 - cj});
        candidates_.clear();
        double best = std::numeric_limits<double>::infinity();
        for (int64_t r = first; r <= last; ++r) {
            const auto take = [&](int64_t i, int64_t j) {
                if (i < 0 || i >= n || j < 0 || j >= n) return;
                const std::size_t c = std::size_t(j) * cells_ + std::size_t(i);
                for (std::size_t m = start_[c]; m < start_[c + 1]; ++m) {
                    const std::size_t k = std::size_t(members_[m]);
                    const double dx = XG_[k] - x, dy = YG_[k] - y;
                    best = std::min(best, std::sqrt(dx * dx + dy * dy));
                    candidates_.push_back(members_[m]);
                }
            };
            if (r == 0) take(ci, cj);
            for (int64_t t = -r; r > 0 && t <= r; ++t) {
                take(ci + t, cj - r);
                take(ci + t, cj + r);
                if (t != -r && t != r) {
                    take(ci - r, cj + t);
                    take(ci + r, cj + t);
                }
            }
            if (double(r) * cell - slack > best) break;
        }
        std::sort(candidates_.begin(), candidates_.end());
        Nearest nearest;
        for (const int32_t k : candidates_) nearest.offer(k + 1, XG_[std::size_t(k)] - x, YG_[std::size_t(k)] - y);
        d = nearest.d;
        return nearest.node;
    }

private:
    bool used(std::size_t k) const { return active_.empty() || active_[k]; }
    bool indexed(std::size_t k) const { return used(k) && std::isfinite(XG_[k]) && std::isfinite(YG_[k]); }
    // The cell of a position in cell units; positions beyond the grid (however far, so that
    // no conversion overflows) fall in its edge cells.
    std::size_t clamp(double v) const {
        if (!(v > 0.0)) return 0;
        if (!(v < double(cells_ - 1))) return cells_ - 1;
        return std::size_t(v);
    }
    std::size_t column(double x) const { return clamp((x - x0_) / cw_); }
    std::size_t row(double y) const { return clamp((y - y0_) / ch_); }
    std::size_t cell(double x, double y) const { return row(y) * cells_ + column(x); }

    std::span<const double> XG_, YG_;
    std::span<const bool> active_;
    double x0_ = std::numeric_limits<double>::infinity(), x1_ = -std::numeric_limits<double>::infinity();
    double y0_ = std::numeric_limits<double>::infinity(), y1_ = -std::numeric_limits<double>::infinity();
    double cw_ = 1.0, ch_ = 1.0;
    std::size_t cells_ = 1;
    std::vector<std::size_t> start_;
    std::vector<int32_t> members_;
    mutable std::vector<int32_t> candidates_;  // work space of nearest
};

// [out] nodes[k]: the node nearest to point k of X, Y (of the nodes that `active` marks, all
// when it is empty), in point order, each point more than 1000 m from its node warned about
// before the next point is searched.
void nearest_nodes(std::span<const double> X, std::span<const double> Y, std::span<const double> XG,
                   std::span<const double> YG, std::span<const bool> active, std::vector<int32_t>& nodes, int log,
                   std::string_view what, std::string_view tail) {
    const NodeIndex index(XG, YG, active);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        double d = 0.0;
        nodes[k] = index.nearest(X[k], Y[k], d);
        if (d > 1000.0) distance_warning(log, what, int32_t(k + 1), d, tail);
    }
}

}  // namespace

int32_t nearest_node(std::span<const double> XG, std::span<const double> YG, double x, double y, double& d,
                     std::span<const bool> active) {
    Nearest nearest;
    for (std::size_t n = 0; n < XG.size(); ++n)
        if (active.empty() || active[n]) nearest.offer(int32_t(n + 1), XG[n] - x, YG[n] - y);
    d = nearest.d;
    return nearest.node;
}

void centroid_nodes(const Polygons& poly, std::span<const double> XG, std::span<const double> YG,
                    std::span<const bool> active, Search& search, int log) {
    search.NODEC.assign(std::size_t(poly.NPOLY), 0);
    nearest_nodes(search.PCX, search.PCY, XG, YG, active, search.NODEC, log, "    NEAREST GRID PT TO POLYGON ",
                  " KM FROM CENTROID");
}

void station_nodes(const Stations& sta, std::span<const double> XG, std::span<const double> YG, Search& search,
                   int log) {
    search.NODES.assign(std::size_t(sta.NSTA), 0);
    nearest_nodes(sta.SX, sta.SY, XG, YG, {}, search.NODES, log, "    NEAREST GRID PT TO STATION ", " KM AWAY");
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
                   std::span<const bool> active, Search& search, int log) {
    static const io::Format progress("A, I4, A, I4, A");
    const std::size_t npoly = std::size_t(poly.NPOLY);
    search.NPTS.assign(npoly, 0);
    search.IPTS.assign(npoly, {});
    const NodeIndex index(XG, YG, active);
    for (int32_t p = 1; p <= poly.NPOLY; ++p) {
        if (p % 100 == 0)
            both_fixed(log, progress,
                       {std::string_view("   CALCULATING POLYGON "), p, std::string_view(" OF "), poly.NPOLY,
                        std::string_view("...")});
        std::vector<double> x = poly.xs(p), y = poly.ys(p);
        const PreparedPolygon ring(int32_t(x.size()), x.data(), y.data());
        std::vector<int32_t>& nodes = search.IPTS[std::size_t(p - 1)];
        index.inside(ring, nodes);
        search.NPTS[std::size_t(p - 1)] = int32_t(nodes.size());
    }
}

}  // namespace driver
