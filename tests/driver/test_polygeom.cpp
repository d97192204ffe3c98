// Polygon geometry and the grid-node searches, on small fixtures computed by hand and against
// point-in-polygon tests written out independently (a literal and an exact one).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <span>

#include "driver/nodesearch.hpp"
#include "driver/polygeom.hpp"
#include "driver_fixtures.hpp"
#include "io/channels.hpp"

namespace {

struct Ring {
    std::vector<double> x, y;
    int32_t n() const { return int32_t(x.size()); }
    Ring reversed() const { return {{x.rbegin(), x.rend()}, {y.rbegin(), y.rend()}}; }
};

const Ring SQUARE = {{0, 10, 10, 0}, {0, 0, 10, 10}};

double area(const Ring& r) {
    double a = 0;
    driver::POLYAREA(r.n(), r.x.data(), r.y.data(), a);
    return a;
}

std::pair<double, double> centroid(const Ring& r) {
    double cx = 0, cy = 0;
    driver::POLYCENT(r.n(), r.x.data(), r.y.data(), area(r), cx, cy);
    return {cx, cy};
}

int32_t inpoly(const Ring& r, double px, double py) {
    int32_t in = -1;
    driver::INPOLY(r.n(), r.x.data(), r.y.data(), px, py, in);
    return in;
}

// The crossing rule of the edges whose ends lie strictly above and below the point, written
// out step by step: the answer for points on the boundary, and for every point off the
// vertices' heights.
int32_t literal_inpoly(const Ring& r, double px, double py) {
    int count = 0;
    for (int i = 0; i < r.n(); ++i) {
        int j = (i + 1) % r.n();
        double xa = r.x[std::size_t(i)], xb = r.x[std::size_t(j)];
        double ya = double(float(r.y[std::size_t(i)])), yb = double(float(r.y[std::size_t(j)]));
        if (!((ya < py && py < yb) || (yb < py && py < ya))) continue;
        if (px < xa && px < xb) {
            ++count;
        } else if (px < xa || px < xb) {
            double x1 = xa < xb ? xa : xb, y1 = xa < xb ? ya : yb;
            double x2 = xa < xb ? xb : xa, y2 = xa < xb ? yb : ya;
            double m = (y2 - y1) / (x2 - x1);
            if ((m > 0 && py - y1 > (px - x1) * m) || (m < 0 && py - y1 < (px - x1) * m)) ++count;
        }
    }
    return count % 2;
}

// A coordinate on the lattice of quarter units, as an integer (a test failure off it).
int64_t quarters(double v) {
    const double q = v * 4.0;
    EXPECT_EQ(q, std::round(q)) << v << " is off the quarter lattice";
    return std::llround(q);
}

// The point-in-polygon answer in exact integer arithmetic, for a polygon and a point on the
// quarter lattice (vertex heights rounded to 4 bytes first): a point on the boundary gets the
// literal rule; any other point is inside when a ray towards +x crosses the boundary an odd
// number of times, a vertex at the point's height counting once where the boundary passes
// through it and not where it only touches it.
int32_t exact_inpoly(const Ring& r, double px, double py) {
    const int64_t X = quarters(px), Y = quarters(py);
    int crossings = 0;
    for (int i = 0; i < r.n(); ++i) {
        const std::size_t a = std::size_t(i), b = std::size_t((i + 1) % r.n());
        const int64_t xa = quarters(r.x[a]), xb = quarters(r.x[b]);
        const int64_t ya = quarters(double(float(r.y[a]))), yb = quarters(double(float(r.y[b])));
        const bool between_x = std::min(xa, xb) <= X && X <= std::max(xa, xb);
        const bool between_y = std::min(ya, yb) <= Y && Y <= std::max(ya, yb);
        if (between_x && between_y && (xb - xa) * (Y - ya) == (yb - ya) * (X - xa)) return literal_inpoly(r, px, py);
        // Half-open: an end at the point's height counts as below it.
        if ((ya > Y) == (yb > Y)) continue;
        // The crossing's x less X, times (yb - ya).
        const int64_t right = (xa - X) * (yb - ya) + (Y - ya) * (xb - xa);
        if (yb > ya ? right > 0 : right < 0) ++crossings;
    }
    return crossings % 2;
}

// What INPOLY must say: the exact rule where the point lies at a vertex's height (on the quarter
// lattice there), else the literal rule, which the exact rule equals off the vertex heights; a
// point whose coordinates are not finite lies outside.
int32_t expected_inpoly(const Ring& r, double px, double py) {
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    for (double y : r.y)
        if (double(float(y)) == py) return exact_inpoly(r, px, py);
    return literal_inpoly(r, px, py);
}

driver::Polygons polygons(const std::vector<Ring>& rings) {
    driver::Polygons p;
    p.NPOLY = int32_t(rings.size());
    p.PX = driver::Table<double>(p.NPOLY, driver::MAXVERT);
    p.PY = driver::Table<double>(p.NPOLY, driver::MAXVERT);
    for (int32_t k = 1; k <= p.NPOLY; ++k) {
        const Ring& r = rings[std::size_t(k - 1)];
        p.NV.push_back(r.n());
        for (int32_t v = 1; v <= r.n(); ++v) {
            p.PX(k, v) = r.x[std::size_t(v - 1)];
            p.PY(k, v) = r.y[std::size_t(v - 1)];
        }
    }
    return p;
}

Ring box(double x0, double y0, double x1, double y1) { return {{x0, x1, x1, x0}, {y0, y0, y1, y1}}; }

// The node lists that polygon_nodes gives for `rings`, each checked against the expected answer
// for every node (of those that `active` marks, every node when it is empty).
driver::Search expect_nodes_inside(const std::vector<Ring>& rings, const std::vector<double>& XG,
                                   const std::vector<double>& YG, int log, std::span<const bool> active = {}) {
    driver::Search search;
    driver::polygon_nodes(polygons(rings), XG, YG, active, search, log);
    for (std::size_t k = 0; k < rings.size(); ++k) {
        std::vector<int32_t> expect;
        for (std::size_t n = 0; n < XG.size(); ++n)
            if ((active.empty() || active[n]) && expected_inpoly(rings[k], XG[n], YG[n]) == 1)
                expect.push_back(int32_t(n + 1));
        EXPECT_EQ(search.IPTS[k], expect) << "polygon " << k + 1;
        EXPECT_EQ(search.NPTS[k], int32_t(expect.size()));
    }
    return search;
}

struct Search : drvtest::LoggedDir {
    Search() : LoggedDir("polysearch") {}
};

}  // namespace

TEST(PolygonGeometry, AreaSignFollowsOrientationAndCentroidDoesNot) {
    struct Case {
        Ring ring;
        double area, cx, cy;
    };
    const Case cases[] = {
        {SQUARE, 100.0, 5.0, 5.0},
        {{{0, 4, 0}, {0, 0, 3}}, 6.0, 4.0 / 3.0, 1.0},
        // L shape: a 2x1 and a 1x1 square, centroid weighted by their areas.
        {{{0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}}, 3.0, 2.5 / 3.0, 2.5 / 3.0},
        // The same L shape far from the origin, as real grid coordinates are.
        {{{6e5, 6e5 + 2, 6e5 + 2, 6e5 + 1, 6e5 + 1, 6e5}, {4e6, 4e6, 4e6 + 1, 4e6 + 1, 4e6 + 2, 4e6 + 2}},
         3.0,
         6e5 + 2.5 / 3.0,
         4e6 + 2.5 / 3.0},
    };
    for (const Case& c : cases) {
        for (bool reverse : {false, true}) {
            const Ring r = reverse ? c.ring.reversed() : c.ring;
            EXPECT_NEAR(area(r), reverse ? -c.area : c.area, 1e-6);
            auto [cx, cy] = centroid(r);
            EXPECT_NEAR(cx, c.cx, 1e-6);
            EXPECT_NEAR(cy, c.cy, 1e-6);
        }
    }
    EXPECT_EQ(area(SQUARE), 100.0);
    EXPECT_EQ(area(SQUARE.reversed()), -100.0);
    EXPECT_EQ(centroid(SQUARE.reversed()), std::make_pair(5.0, 5.0));
}

TEST(PolygonGeometry, ZeroAreaPolygonsGetTheMeanOfTheirVertices) {
    const Ring line = {{0, 1, 2}, {0, 1, 2}};
    const Ring pair = {{3, 5}, {1, 1}};
    const Ring point = {{7}, {8}};
    EXPECT_EQ(area(line), 0.0);
    EXPECT_EQ(centroid(line), std::make_pair(1.0, 1.0));
    EXPECT_EQ(centroid(pair), std::make_pair(4.0, 1.0));
    EXPECT_EQ(centroid(point), std::make_pair(7.0, 8.0));
    EXPECT_EQ(centroid(Ring{}), std::make_pair(0.0, 0.0));
    // Nothing lies inside them, on their points or not.
    for (const Ring& r : {line, pair, point, Ring{}}) {
        EXPECT_EQ(inpoly(r, 1, 1), 0);
        EXPECT_EQ(inpoly(r, 0.5, 0.5), 0);
        EXPECT_EQ(inpoly(r, -1, 0.5), 0);
    }
}

TEST(PolygonGeometry, PointsOnTheSidesOfTheSquare) {
    struct Case {
        double x, y;
        int32_t in;
    };
    const Case cases[] = {
        {5, 5, 1},  {0, 5, 1},                            // inside; on the left side
        {10, 5, 0}, {5, 0, 0},   {5, 10, 0},              // right, lower, upper side
        {0, 0, 0},  {10, 10, 0}, {0, 10, 0}, {10, 0, 0},  // corners
        {-1, 5, 0}, {11, 5, 0},  {5, -1, 0}, {5, 11, 0}, {-0.0, 9.999, 1},
    };
    for (const Case& c : cases)
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (reverse ? " clockwise" : ""));
            EXPECT_EQ(inpoly(reverse ? SQUARE.reversed() : SQUARE, c.x, c.y), c.in);
        }
}

TEST(PolygonGeometry, EdgeYValuesAreComparedInFourBytes) {
    // float(0.1) is 0.10000000149...: a point just above 0.1 in 8 bytes is still below the
    // lower side once that side is held in 4 bytes.
    const Ring r = box(0, 0.1, 10, 10);
    EXPECT_EQ(inpoly(r, 5, 0.1000000005), 0);
    EXPECT_EQ(inpoly(r, 5, 0.1000000020), 1);
    // The x values keep 8 bytes: a point just left of the right side is inside.
    EXPECT_EQ(inpoly(box(0, 0, 10.0000000001, 10), 10.00000000005, 5), 1);
    // A slanted edge: the crossing is computed from the rounded y values.
    const Ring tri = {{0, 10, 0}, {0, 0.1, 10}};
    EXPECT_EQ(inpoly(tri, 9.9, 0.05), literal_inpoly(tri, 9.9, 0.05));
}

TEST(PolygonGeometry, RandomLatticePolygonsAgreeWithTheExactRule) {
    // Vertices and points on one lattice: points on vertices, on edges and at vertex heights;
    // every other polygon moved to projected coordinates, where a 4-byte y is a multiple of 0.5.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> coord(-6, 6), count(3, 12);
    for (int k = 0; k < 300; ++k) {
        const double x0 = k % 2 ? 500000.0 : 0.0, y0 = k % 2 ? 5000000.0 : 0.0;
        Ring r;
        const int n = count(gen);
        for (int v = 0; v < n; ++v) {
            r.x.push_back(x0 + coord(gen) * 0.5);
            r.y.push_back(y0 + coord(gen) * 0.5);
        }
        for (int i = -14; i <= 14; ++i)
            for (int j = -14; j <= 14; ++j) {
                const double px = x0 + i * 0.25, py = y0 + j * 0.25;
                ASSERT_EQ(inpoly(r, px, py), expected_inpoly(r, px, py))
                    << "polygon " << k << " point " << px << "," << py;
            }
    }
}

// Points level with a vertex, where the boundary passes through the vertex or only touches
// it, or runs along a horizontal edge: left of, inside, on and right of the polygon, in both
// orientations, near the origin and in projected coordinates.
TEST(PolygonGeometry, PointsAtVertexHeightsFollowTheEvenOddRule) {
    struct Case {
        const char* what;
        Ring ring;
        double x, y;
        int32_t in;
    };
    const Ring bulge = {{0, 10, 12, 10, 0}, {0, 0, 5, 10, 10}};                    // passes through (12, 5)
    const Ring notch_top = {{0, 10, 10, 5, 0}, {0, 0, 10, 6, 10}};                 // touches (5, 6) from below
    const Ring notch_bottom = {{0, 5, 10, 10, 0}, {0, 4, 0, 10, 10}};              // touches (5, 4) from above
    const Ring step = {{0, 10, 10, 15, 15, 0}, {0, 0, 5, 5, 10, 10}};              // passes along y = 5
    const Ring slot = {{0, 10, 10, 7, 7, 3, 3, 0}, {0, 0, 10, 10, 5, 5, 10, 10}};  // touches along y = 5
    const Case cases[] = {
        {"left of a pass-through vertex", bulge, -5, 5, 0},
        {"inside, level with a pass-through vertex", bulge, 5, 5, 1},
        {"inside the bulge", bulge, 11, 5, 1},
        {"right of a pass-through vertex", bulge, 13, 5, 0},
        {"on a pass-through vertex", bulge, 12, 5, 0},
        {"left of a touching vertex", notch_top, -1, 6, 0},
        {"inside, left of a touching vertex", notch_top, 2, 6, 1},
        {"inside, right of a touching vertex", notch_top, 8, 6, 1},
        {"right of a touching vertex", notch_top, 11, 6, 0},
        {"on a touching vertex", notch_top, 5, 6, 1},
        {"inside, left of a vertex touching from above", notch_bottom, 2, 4, 1},
        {"inside, right of a vertex touching from above", notch_bottom, 8, 4, 1},
        {"left of a vertex touching from above", notch_bottom, -1, 4, 0},
        {"left of a horizontal edge passed along", step, -3, 5, 0},
        {"inside, level with a horizontal edge passed along", step, 5, 5, 1},
        {"on a horizontal edge passed along", step, 12, 5, 0},
        {"right of a horizontal edge passed along", step, 20, 5, 0},
        {"inside, left of a horizontal edge touched", slot, 1, 5, 1},
        {"on a horizontal edge touched", slot, 5, 5, 1},
        {"inside, right of a horizontal edge touched", slot, 9, 5, 1},
        {"right of a horizontal edge touched", slot, 11, 5, 0},
        {"on the left side, level with a pass-through vertex", bulge, 0, 5, 0},
    };
    for (const Case& c : cases)
        for (bool reverse : {false, true})
            for (bool projected : {false, true}) {
                Ring r = reverse ? c.ring.reversed() : c.ring;
                double px = c.x, py = c.y;
                if (projected) {
                    for (double& x : r.x) x += 500000.0;
                    for (double& y : r.y) y += 5000000.0;
                    px += 500000.0;
                    py += 5000000.0;
                }
                SCOPED_TRACE(testing::Message()
                             << c.what << (reverse ? ", clockwise" : "") << (projected ? ", projected" : ""));
                EXPECT_EQ(exact_inpoly(r, px, py), c.in);
                EXPECT_EQ(inpoly(r, px, py), c.in);
            }
}

TEST(NodeSearch, NearestNodeTiesGoToTheLowestNumber) {
    const std::vector<double> x = {5, 2, 0, -2, 2}, y = {5, 0, 2, 0, 0};
    double d = 0;
    EXPECT_EQ(driver::nearest_node(x, y, 0, 0, d), 2);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(driver::nearest_node(x, y, 5, 5.5, d), 1);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(driver::nearest_node({}, {}, 0, 0, d), 1);
    EXPECT_EQ(d, std::numeric_limits<double>::max());
    // Only the marked nodes count: nodes 2 and 3 are passed over (4 wins the tie with 5), and
    // node 5 stands where node 2 stands.
    const bool active[] = {true, false, false, true, true};
    EXPECT_EQ(driver::nearest_node(x, y, 0, 0, d, active), 4);
    EXPECT_EQ(driver::nearest_node(x, y, 2, 0.5, d, active), 5);
    EXPECT_EQ(d, 0.5);
}

TEST_F(Search, CentroidAndStationWarningsStartAbove1000Metres) {
    // Squares centred on (0, 0) and (0, 5000); the only nodes 1000.0 m and 1000.5 m away.
    const auto poly = polygons({box(-1, -1, 1, 1), box(-1, 4999, 1, 5001)});
    const std::vector<double> XG = {1000.0, 1000.5}, YG = {0.0, 5000.0};
    driver::Search search;
    driver::polygon_centroids(poly, search);
    drvtest::Console console;
    driver::centroid_nodes(poly, XG, YG, {}, search, LOG);
    EXPECT_EQ(search.NODEC, (std::vector<int32_t>{1, 2}));
    driver::Stations sta;
    sta.NSTA = 3;
    sta.SX = {1000.0, -500.0, 0.0};
    sta.SY = {-1000.0, 5000.0, 0.0};
    driver::station_nodes(sta, XG, YG, search, LOG);
    EXPECT_EQ(search.NODES, (std::vector<int32_t>{1, 2, 1}));
    const std::vector<std::string> lines = {
        "    ********** WARNING **********", "    NEAREST GRID PT TO POLYGON      2 IS   1.00 KM FROM CENTROID",
        "    ********** WARNING **********", "    NEAREST GRID PT TO STATION      2 IS   1.50 KM AWAY"};
    EXPECT_EQ(console.lines(), lines);
    EXPECT_EQ(log_lines(), lines);
}

// The nearest nodes of the centroids and stations (found through cells of the grid) are those
// of the search over every node: on a lattice with nodes stacked on one another and points
// halfway between nodes (ties), scattered nodes, nodes passed over, nodes of coordinates that
// are not finite, and points inside, beside, far from and nowhere near the grid; and again with
// nodes so far out that the cells span the whole grid and distances overflow.
TEST_F(Search, NearestNodesAreThoseOfTheSearchOverEveryNode) {
    const double inf = std::numeric_limits<double>::infinity();
    for (bool far_nodes : {false, true}) {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> spread(-100.0, 500.0);
        std::vector<double> XG, YG;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                XG.push_back(10.0 * i);
                YG.push_back(7.0 * j);
            }
        for (int k = 0; k < 200; ++k) {
            const std::size_t at = rng() % 1600;
            XG.push_back(XG[at]);
            YG.push_back(YG[at]);
        }
        for (int k = 0; k < 800; ++k) {
            XG.push_back(spread(rng));
            YG.push_back(spread(rng));
        }
        std::vector<std::array<double, 2>> odd = {{NAN, 5.0}, {5.0, NAN}, {inf, 0.0}, {-inf, 3.0}};
        if (far_nodes) odd.insert(odd.end(), {{1.0e300, 0.0}, {0.0, -1.0e300}, {1.0e15, 1.0e15}});
        for (const auto& o : odd) {
            const std::size_t at = rng() % XG.size();
            XG.insert(XG.begin() + std::ptrdiff_t(at), o[0]);
            YG.insert(YG.begin() + std::ptrdiff_t(at), o[1]);
        }
        std::unique_ptr<bool[]> active(new bool[XG.size()]);
        for (std::size_t k = 0; k < XG.size(); ++k) active[k] = rng() % 5 != 0;
        const std::span<const bool> marked(active.get(), XG.size());

        std::vector<double> px, py;
        for (int k = 0; k < 300; ++k) {
            // halfway between lattice nodes, on them, and anywhere near the grid
            px.push_back(5.0 * double(rng() % 80));
            py.push_back(3.5 * double(rng() % 80));
            px.push_back(spread(rng) * 1.5);
            py.push_back(spread(rng) * 1.5);
        }
        const double far[][2] = {{1.0e7, 0.0}, {-2.0e8, 3.0e8}, {1.0e300, 1.0e300}, {NAN, 0.0},
                                 {0.0, inf},   {-inf, -inf},    {195.0, -5.0e4},    {-900.0, 120.0}};
        for (const auto& f : far) {
            px.push_back(f[0]);
            py.push_back(f[1]);
        }
        drvtest::Console console;
        driver::Stations sta;
        sta.NSTA = int32_t(px.size());
        sta.SX = px;
        sta.SY = py;
        driver::Search search;
        driver::station_nodes(sta, XG, YG, search, LOG);
        driver::Polygons poly;
        poly.NPOLY = int32_t(px.size());
        search.PCX = px;
        search.PCY = py;
        driver::centroid_nodes(poly, XG, YG, marked, search, LOG);
        for (std::size_t k = 0; k < px.size(); ++k) {
            double d = 0.0;
            SCOPED_TRACE(testing::Message() << (far_nodes ? "far nodes, " : "") << px[k] << ", " << py[k]);
            EXPECT_EQ(search.NODES[k], driver::nearest_node(XG, YG, px[k], py[k], d));
            EXPECT_EQ(search.NODEC[k], driver::nearest_node(XG, YG, px[k], py[k], d, marked));
        }
    }
}

TEST_F(Search, WithoutGridNodesEveryCentroidWarnsWithAsterisks) {
    const auto poly = polygons({SQUARE});
    driver::Search search;
    driver::polygon_centroids(poly, search);
    drvtest::Console console;
    driver::centroid_nodes(poly, {}, {}, {}, search, LOG);
    EXPECT_EQ(search.NODEC, (std::vector<int32_t>{1}));
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_EQ(console.lines()[1], "    NEAREST GRID PT TO POLYGON      1 IS ****** KM FROM CENTROID");
}

TEST_F(Search, StationPolygonIsTheLastContainingOneElseTheNearestCentroid) {
    // 1 and 2 overlap in [5,10]x[0,10]; 3 lies apart; 4 has the same centroid as 3.
    const auto poly =
        polygons({box(0, 0, 10, 10), box(5, 0, 15, 10).reversed(), box(100, 0, 110, 10), box(103, 3, 107, 7)});
    driver::Search search;
    driver::polygon_centroids(poly, search);
    driver::Stations sta;
    sta.NSTA = 6;
    sta.SX = {2, 7, 12, 50, 105, 200};
    sta.SY = {5, 5, 5, 5, 1, 5};
    driver::station_polygons(poly, sta, search);
    // In 1 only; in 1 and 2; in 2 only; outside (nearest centroid: 2 at (10,5));
    // in 3 only; outside, nearest centroids 3 and 4 tie: the first.
    EXPECT_EQ(search.SPOLY, (std::vector<int32_t>{1, 2, 2, 2, 3, 3}));

    driver::Polygons none = polygons({});
    driver::Search empty;
    driver::station_polygons(none, sta, empty);
    EXPECT_EQ(empty.SPOLY, std::vector<int32_t>(6, 1));
}

TEST_F(Search, NodesInsideEachPolygonInNodeOrderWithProgressEveryHundred) {
    // A 20 x 20 lattice of nodes numbered column by column, 250 polygons: 249 copies of one
    // box and, last, a box that overlaps it.
    std::vector<double> XG, YG;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            XG.push_back(i);
            YG.push_back(19 - j);
        }
    std::vector<Ring> rings(249, box(-0.5, -0.5, 2, 2));
    rings.push_back(box(1, 1, 3.5, 3.5).reversed());
    const auto poly = polygons(rings);
    driver::Search search;
    drvtest::Console console;
    driver::polygon_nodes(poly, XG, YG, {}, search, LOG);
    const std::vector<std::string> lines = {"   CALCULATING POLYGON  100 OF  250...",
                                            "   CALCULATING POLYGON  200 OF  250..."};
    EXPECT_EQ(console.lines(), lines);
    EXPECT_EQ(log_lines(), lines);
    // Node (i, y) has number 20 i + 20 - y. Box 1 holds x in {0, 1}, y in {0, 1} (its right
    // and upper sides at 2 are outside); the last box holds x in {1, 2, 3}, y in {2, 3}
    // (its lower side at 1 is outside, its left side at 1 inside).
    auto node = [](int i, int y) { return 20 * i + 20 - y; };
    EXPECT_EQ(search.IPTS[0], (std::vector<int32_t>{node(0, 1), node(0, 0), node(1, 1), node(1, 0)}));
    EXPECT_EQ(search.NPTS[0], 4);
    EXPECT_EQ(search.IPTS[249],
              (std::vector<int32_t>{node(1, 3), node(1, 2), node(2, 3), node(2, 2), node(3, 3), node(3, 2)}));
    EXPECT_EQ(search.NPTS[249], 6);
}

TEST_F(Search, NodeListsMatchTheExpectedOnesOnAnIrregularGrid) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<double> XG, YG;
    for (int n = 0; n < 3000; ++n) {
        XG.push_back(std::round(u(gen)));  // many shared coordinates
        YG.push_back(std::round(u(gen)) + (n % 7 == 0 ? 0.1 : 0.0));
    }
    std::vector<Ring> rings;
    for (int k = 0; k < 40; ++k) {
        Ring r;
        const double cx = u(gen), cy = u(gen);
        const int n = 3 + k % 30;
        for (int v = 0; v < n; ++v) {
            const double a = (k % 2 ? 1 : -1) * 2 * M_PI * v / n, rad = 50 + std::fmod(u(gen), 250.0);
            r.x.push_back(std::round(cx + rad * std::cos(a)));
            r.y.push_back(std::round(cy + rad * std::sin(a)) + 0.1);
        }
        rings.push_back(r);
    }
    expect_nodes_inside(rings, XG, YG, LOG);
    // Nodes that no active element uses (every third, and a run of them) are no polygon's.
    std::unique_ptr<bool[]> active(new bool[XG.size()]);
    for (std::size_t n = 0; n < XG.size(); ++n) active[n] = n % 3 != 1 && (n < 1000 || n >= 1200);
    expect_nodes_inside(rings, XG, YG, LOG, {active.get(), XG.size()});
}

TEST_F(Search, ANodeListGrowsBeyondATenthOfTheGrid) {
    std::vector<double> XG, YG;
    for (int n = 0; n < 100; ++n) {
        XG.push_back(n % 10);
        YG.push_back(n / 10);
    }
    const auto poly = polygons({box(-1, -1, 20, 20)});
    driver::Search search;
    driver::polygon_nodes(poly, XG, YG, {}, search, LOG);
    EXPECT_EQ(search.NPTS[0], 100);
    EXPECT_EQ(search.IPTS[0].back(), 100);
}

TEST_F(Search, NodesAtAVertexHeightAreInsideByTheEvenOddRule) {
    // The boundary passes through vertex (6, 0): a node level with it is inside between the
    // left side and the vertex, and outside left of the polygon (however far) or right of it.
    // Node 8 lies on the left side, where only the side itself could count, and it does not.
    const Ring tri = {{5, 6, 5}, {1, 0, -1}};
    const std::vector<double> XG = {-10, -10, -std::numeric_limits<double>::infinity(), 5.5, 7, 1, 20, 5},
                              YG = {0, 0.5, 0, 0, 0, 1, 0, 0};
    const driver::Search search = expect_nodes_inside({tri}, XG, YG, LOG);
    EXPECT_EQ(search.IPTS[0], (std::vector<int32_t>{4}));
    // A polygon with a vertex that is not a number is searched node by node.
    const Ring nan_vertex = {{0, 10, std::nan("")}, {0, 0.5, 10}};
    driver::Search nan_search;
    driver::polygon_nodes(polygons({nan_vertex}), XG, YG, {}, nan_search, LOG);
    std::vector<int32_t> by_node;
    for (std::size_t n = 0; n < XG.size(); ++n)
        if (inpoly(nan_vertex, XG[n], YG[n]) == 1) by_node.push_back(int32_t(n + 1));
    EXPECT_EQ(nan_search.IPTS[0], by_node);
    ASSERT_FALSE(by_node.empty());
    // There too a node that no active element uses is left out.
    bool without_first[8];
    for (std::size_t n = 0; n < 8; ++n) without_first[n] = int32_t(n + 1) != by_node[0];
    driver::polygon_nodes(polygons({nan_vertex}), XG, YG, without_first, nan_search, LOG);
    EXPECT_EQ(nan_search.IPTS[0], std::vector<int32_t>(by_node.begin() + 1, by_node.end()));
    EXPECT_EQ(nan_search.NPTS[0], int32_t(by_node.size() - 1));
}

// Vertices far beyond the grid (the "no data" values of exported files, up to the largest
// real) change nothing in how nodes are found: the search gives the expected nodes.
TEST_F(Search, FarVerticesGiveTheExpectedNodes) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<double> XG, YG;
    for (int n = 0; n < 2000; ++n) {
        XG.push_back(std::round(u(gen)));
        YG.push_back(std::round(u(gen)) + 0.5);
    }
    const double big = std::numeric_limits<double>::max();
    std::vector<Ring> rings = {box(-1e25, -1e25, 1e25, 1e25), box(100, 100, 1e25, 600), box(-1e300, 200, 300, 1e300),
                               box(-big, -big, big, big), box(2e19, 0, 3e19, 1000)};
    for (double far : {1e19, 1.9e19, 1e25, 1e300, big}) {
        rings.push_back({{-far, 500, far}, {300, 900, 310}});  // a thin wedge across the grid
        rings.push_back({{400, 600, 600, 400}, {-far, -far, far, 700}});
    }
    const driver::Search search = expect_nodes_inside(rings, XG, YG, LOG);
    EXPECT_EQ(search.NPTS[0], 2000);
    EXPECT_EQ(search.NPTS[3], 2000);
}
