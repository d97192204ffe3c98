// Whole station-weights runs as a user makes them: the program as a subprocess in a scratch
// directory, on grids written by the geometry writer tool from meshes built here.
//
// The model's input and results files are deleted at the end of a run. To look at the last
// model run, a test gives the control and constituent files a second name (a hard link) before
// the run: the program rewrites an existing input file in place, so the second name keeps what
// was written. The model replaces its results file with a new one, so the results of that last
// run are made again by running the model in this process on the kept input files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver_fixtures.hpp"
#include "model/control/wqmain.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Meshes on a structured lattice.

enum class Cell {
    Quad,
    Slash,
    Backslash
};  // 8-node quadrilateral, or two 6-node triangles
    // split along the "/" or the "\" diagonal

struct Mesh {
    int nx = 0, ny = 0;                      // cells along x and y
    double dx = 0, dy = 0;                   // cell size
    std::vector<std::array<int, 2>> ij;      // lattice point of node n at ij[n-1]
    std::vector<std::vector<int>> elements;  // node numbers in element node order
    double x(int n) const { return ij[std::size_t(n - 1)][0] * dx / 2; }
    double y(int n) const { return ij[std::size_t(n - 1)][1] * dy / 2; }
    int np() const { return int(ij.size()); }
};

// nx × ny cells of dx × dy with the lower left corner at (0, 0). Lattice point (i, j) lies at
// (i dx/2, j dy/2). Element nodes run counter-clockwise, corner then mid-side. Nodes are numbered
// along x (lattice order i, then j) and elements cell column by cell column, so that the
// solver's front stays narrow.
Mesh lattice(int nx, int ny, double dx, double dy, const std::function<Cell(int, int)>& cell) {
    using P = std::array<int, 2>;
    std::vector<std::vector<P>> shapes;
    for (int ci = 0; ci < nx; ++ci)
        for (int cj = 0; cj < ny; ++cj) {
            const int i = 2 * ci, j = 2 * cj;
            const P q[8] = {{i, j},         {i + 1, j},     {i + 2, j}, {i + 2, j + 1},
                            {i + 2, j + 2}, {i + 1, j + 2}, {i, j + 2}, {i, j + 1}};
            const P c = {i + 1, j + 1};
            switch (cell(ci, cj)) {
                case Cell::Quad: shapes.push_back({q, q + 8}); break;
                case Cell::Slash:  // corners q0 q2 q4 and q0 q4 q6
                    shapes.push_back({q[0], q[1], q[2], q[3], q[4], c});
                    shapes.push_back({q[0], c, q[4], q[5], q[6], q[7]});
                    break;
                case Cell::Backslash:  // corners q0 q2 q6 and q2 q4 q6
                    shapes.push_back({q[0], q[1], q[2], c, q[6], q[7]});
                    shapes.push_back({q[2], q[3], q[4], q[5], q[6], c});
                    break;
            }
        }
    std::map<P, int> number;
    for (const auto& s : shapes)
        for (const P& p : s) number[p] = 0;
    Mesh m;
    m.nx = nx, m.ny = ny, m.dx = dx, m.dy = dy;
    for (auto& [p, n] : number) {
        m.ij.push_back(p);
        n = int(m.ij.size());
    }
    for (const auto& s : shapes) {
        std::vector<int> e;
        for (const P& p : s) e.push_back(number[p]);
        m.elements.push_back(e);
    }
    return m;
}

Cell all_quads(int, int) { return Cell::Quad; }

// The geometry writer's text description of a mesh.
std::string describe(const Mesh& m, const std::string& layout) {
    std::ostringstream s;
    s.precision(17);
    s << "layout " << layout << "\nnodes " << m.np() << "\n";
    for (int n = 1; n <= m.np(); ++n) s << m.x(n) << " " << m.y(n) << " 0.0 -5.0\n";
    s << "elements " << m.elements.size() << "\n";
    for (std::size_t e = 0; e < m.elements.size(); ++e) {
        for (int k = 0; k < 8; ++k)
            s << (std::size_t(k) < m.elements[e].size() ? m.elements[e][std::size_t(k)] : 0) << " ";
        s << "1 0.0 " << e + 1 << "\n";
    }
    return s.str();
}

// ---------------------------------------------------------------------------------------------
// Polygons, stations and the weights file.

using Ring = std::vector<std::array<double, 2>>;

Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct Station {
    double x, y;
    std::string name;
};

std::string polygon_file(const std::vector<Ring>& polys) {
    std::ostringstream s;
    s.precision(17);
    s << polys.size() << "\n";
    for (const Ring& r : polys) {
        s << r.size() << "\n";
        for (const auto& v : r) s << v[0] << " " << v[1] << "\n";
    }
    return s.str();
}

std::string station_file(const std::vector<Station>& st) {
    char head[32];
    std::snprintf(head, sizeof head, "%-19s%6d", "STATIONS", int(st.size()));
    std::ostringstream s;
    s.precision(17);
    s << head << "\n";
    for (std::size_t k = 0; k < st.size(); ++k)
        s << k + 1 << " " << st[k].x << " " << st[k].y << " " << st[k].name << "\n";
    return s.str();
}

struct Weights {
    std::string header;
    std::vector<std::vector<std::string>> text;  // the weights of a comma line as written
    std::vector<std::vector<double>> w;          // w[p-1][s-1]
    std::vector<int> npts;
    double at(int p, int s) const { return w[std::size_t(p - 1)][std::size_t(s - 1)]; }
    // The written weights of a polygon, as one text.
    std::string row(int p) const {
        std::string r;
        for (const std::string& t : text[std::size_t(p - 1)]) r += t + ",";
        return r;
    }
    std::string column(int s) const {
        std::string c;
        for (const auto& r : text) c += r[std::size_t(s - 1)] + ",";
        return c;
    }
};

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Reads the weights file of NPOLY polygons and NSTA stations; checks that its comma lines and
// its fixed lines carry the same numbers.
Weights read_weights(const std::string& bytes, int NPOLY, int NSTA) {
    Weights W;
    const Lines L = drvtest::text_lines(bytes);
    EXPECT_EQ(L.size(), std::size_t(1 + 2 * NPOLY)) << bytes;
    if (L.size() != std::size_t(1 + 2 * NPOLY)) return W;
    W.header = L[0];
    for (int p = 1; p <= NPOLY; ++p) {
        const std::string& c = L[std::size_t(p)];
        std::vector<std::string> f;
        std::stringstream s(c);
        for (std::string item; std::getline(s, item, ',');) f.push_back(item);
        EXPECT_EQ(f.size(), std::size_t(NSTA + 2)) << c;
        EXPECT_EQ(c.size(), std::size_t(8 + 1 + 10 * NSTA + 8)) << c;
        if (f.size() != std::size_t(NSTA + 2)) return W;
        EXPECT_EQ(std::stoi(f[0]), p);
        std::vector<std::string> t;
        std::vector<double> w;
        for (int k = 1; k <= NSTA; ++k) {
            t.push_back(trim(f[std::size_t(k)]));
            w.push_back(std::stod(f[std::size_t(k)]));
        }
        W.npts.push_back(std::stoi(f.back()));
        // The fixed line: I8, NSTA × F10.6, I8, with the same values.
        const std::string& x = L[std::size_t(NPOLY + p)];
        EXPECT_EQ(x.size(), std::size_t(16 + 10 * NSTA)) << x;
        if (x.size() == std::size_t(16 + 10 * NSTA)) {
            EXPECT_EQ(std::stoi(x.substr(0, 8)), p);
            for (int k = 1; k <= NSTA; ++k)
                EXPECT_EQ(trim(x.substr(std::size_t(8 + 10 * (k - 1)), 10)), t[std::size_t(k - 1)]) << x;
            EXPECT_EQ(std::stoi(x.substr(std::size_t(8 + 10 * NSTA))), W.npts.back()) << x;
        }
        W.text.push_back(t);
        W.w.push_back(w);
    }
    return W;
}

// The model's results file, concentrations-only layout: per step a head of 16 bytes (time,
// constituent count, node count, year), then each constituent's node values.
struct Results {
    int32_t nq = 0, np = 0;
    std::vector<float> c;  // constituent k (1-based) at node n: c[(k-1) np + n-1]
    float at(int n, int k) const { return c[std::size_t((k - 1) * np + n - 1)]; }
};

Results read_results(const std::string& bytes) {
    Results r;
    if (bytes.size() < 16) {
        ADD_FAILURE() << "results file of " << bytes.size() << " bytes";
        return r;
    }
    std::memcpy(&r.nq, bytes.data() + 4, 4);
    std::memcpy(&r.np, bytes.data() + 8, 4);
    const std::size_t n = std::size_t(r.nq) * std::size_t(r.np);
    if (r.nq < 1 || r.np < 1 || bytes.size() < 16 + 4 * n) {
        ADD_FAILURE() << "results head nq=" << r.nq << " np=" << r.np << ", " << bytes.size() << " bytes";
        return r;
    }
    r.c.resize(n);
    std::memcpy(r.c.data(), bytes.data() + 16, 4 * n);
    return r;
}

// ---------------------------------------------------------------------------------------------

const char* const INTERMEDIARY[] = {"w0.txt", "w0.brs", "MESSTORVEQ.DAT", "init_weights.OUT", "noDecay5.zqk"};

std::string expected_header(const std::vector<Station>& st) {
    std::string h = "        , ";
    for (std::size_t k = 0; k < st.size(); ++k) {
        std::string name = st[k].name.substr(0, 8);
        h += std::string(8 - name.size(), ' ') + name + ",";
        if (k + 1 < st.size()) h += " ";
    }
    return h;
}

struct EndToEnd : ::testing::Test {
    testsupport::ScratchDir dir{"endtoend"};
    fs::path at(const std::string& f) const { return dir.path() / f; }

    // Writes grid.bin (through the writer tool), poly.txt, sta.txt and input.txt.
    void write_inputs(const Mesh& m, const std::string& layout, const std::vector<Ring>& polys,
                      const std::vector<Station>& st) {
        write_inputs(describe(m, layout), polys, st);
    }
    // The same from the writer tool's description of the grid.
    void write_inputs(const std::string& grid_text, const std::vector<Ring>& polys, const std::vector<Station>& st) {
        testsupport::write_file(at("grid.txt"), grid_text);
        auto g = testsupport::run_program(std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite", {"grid.txt", "grid.bin"},
                                          dir.path());
        ASSERT_EQ(g.status, 0) << g.err;
        testsupport::write_file(at("poly.txt"), polygon_file(polys));
        testsupport::write_file(at("sta.txt"), station_file(st));
        testsupport::write_file(at("input.txt"), "grid.bin\nsta.txt\npoly.txt\nweights.csv\n");
    }

    // Gives the file `name` the second name `keep` (see the top of this file).
    void keep(const std::string& name, const std::string& second) {
        fs::remove(at(second));
        testsupport::write_file(at(name), "");
        fs::create_hard_link(at(name), at(second));
    }

    // Runs the model on the control and constituent files kept by `keep_model_input` and returns
    // its results file.
    std::string rerun_model() {
        for (auto [kept, name] : {std::pair{"kept.txt", "w0.txt"}, std::pair{"kept.zqk", "noDecay5.zqk"}})
            fs::copy_file(at(kept), at(name), fs::copy_options::overwrite_existing);
        dir.enter();
        drvtest::Console console;
        const testsupport::Outcome o = testsupport::outcome_of([] { model::WQMAIN(); });
        EXPECT_FALSE(o.stopped) << "the model stopped (" << o.status << "): " << o.message << "\n" << console.text();
        std::string bytes = testsupport::read_file(at("w0.brs"));
        for (const char* f : INTERMEDIARY) fs::remove(at(f));
        return bytes;
    }
    void keep_model_input() {
        keep("w0.txt", "kept.txt");
        keep("noDecay5.zqk", "kept.zqk");
    }

    testsupport::RunResult run() { return testsupport::run_program(VORDELMAX_BINARY, {"input.txt"}, dir.path()); }

    // A run that ends normally: status 0, the log's last line, no intermediary file, one model
    // run per group of five stations, the header, and every row summing to 1 within the
    // precision of its six decimals. Returns the weights.
    Weights normal_run(const std::vector<Ring>& polys, const std::vector<Station>& st) {
        auto r = run();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        const Lines log = drvtest::text_lines(testsupport::read_file(at("vordelmax.log")));
        EXPECT_FALSE(log.empty());
        if (!log.empty()) {
            EXPECT_EQ(log.back(), " PROGRAM EXITED NORMALLY");
        }
        for (const char* f : INTERMEDIARY) EXPECT_FALSE(fs::exists(at(f))) << f;
        const int runs = int(std::count_if(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind(" WEIGHT CALCULATION PROGRAM RUN NUMBER:", 0) == 0;
        }));
        EXPECT_EQ(runs, (int(st.size()) + 4) / 5);
        Weights W = read_weights(testsupport::read_file(at("weights.csv")), int(polys.size()), int(st.size()));
        EXPECT_EQ(W.header, expected_header(st));
        for (std::size_t p = 0; p < W.w.size(); ++p) {
            double sum = 0;
            for (double v : W.w[p]) sum += v;
            EXPECT_NEAR(sum, 1.0, 0.5e-6 * double(st.size()) + 1e-12) << "row " << p + 1;
        }
        return W;
    }
};

// ---------------------------------------------------------------------------------------------
// A strip 4000 long and 100 wide with a station at each end, cut into one thin polygon per
// lattice column. With one held node per tracer the steady solution is linear along the strip
// away from its ends, the two tracers sum to 1 everywhere, and the strip's mirror image about
// its middle swaps them.

struct StripCase {
    const char* name;
    const char* layout;
    Cell (*cell)(int, int);
};

constexpr int STRIP_NX = 40, STRIP_NY = 2;

// Triangles in every third cell column from each end, split along mirrored diagonals.
Cell strip_mixed(int ci, int) {
    const int from_end = std::min(ci, STRIP_NX - 1 - ci);
    if (from_end % 3 != 1) return Cell::Quad;
    return ci < STRIP_NX / 2 ? Cell::Slash : Cell::Backslash;
}

TEST_F(EndToEnd, StripWithAStationAtEachEnd) {
    const StripCase cases[] = {
        {"quadrilaterals, long layout", "long", all_quads},
        {"quadrilaterals, short layout", "short", all_quads},
        {"triangles and quadrilaterals, long layout", "long", strip_mixed},
        {"triangles and quadrilaterals, short layout", "short", strip_mixed},
    };
    const double dx = 100, dy = 50, h = dx / 2, width = STRIP_NY * dy;
    const int columns = 2 * STRIP_NX + 1;  // lattice columns i = 0..2 NX at x = i h
    std::vector<Ring> polys;
    for (int i = 0; i < columns; ++i) polys.push_back(rect(i * h - h / 2, -h / 2, i * h + h / 2, width + h / 2));
    // Each station lies in an end polygon; the held node is the one at that polygon's centroid.
    const std::vector<Station> st = {{10, 30, "WEST"}, {STRIP_NX * dx - 10, 70, "EAST"}};

    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh m = lattice(STRIP_NX, STRIP_NY, dx, dy, c.cell);
        write_inputs(m, c.layout, polys, st);
        keep_model_input();
        const Weights W = normal_run(polys, st);
        ASSERT_EQ(W.w.size(), std::size_t(columns));

        // Nodes at each node column: its polygon's node count.
        std::vector<int> count(std::size_t(columns), 0);
        for (const auto& p : m.ij) ++count[std::size_t(p[0])];
        for (int p = 1; p <= columns; ++p) EXPECT_EQ(W.npts[std::size_t(p - 1)], count[std::size_t(p - 1)]) << p;

        for (int p = 1; p <= columns; ++p) {
            const int q = columns + 1 - p;  // the mirror polygon
            EXPECT_NEAR(W.at(p, 1), W.at(q, 2), 2e-6) << "polygon " << p;
            if (p > 1) {
                EXPECT_LT(W.at(p, 1), W.at(p - 1, 1)) << "polygon " << p;
                EXPECT_GT(W.at(p, 2), W.at(p - 1, 2)) << "polygon " << p;
            }
        }
        EXPECT_NEAR(W.at(STRIP_NX + 1, 1), 0.5, 2e-6);
        // Linear along the strip away from the ends.
        for (int p = 20; p <= columns - 20; ++p)
            EXPECT_NEAR(W.at(p - 1, 1) - 2 * W.at(p, 1) + W.at(p + 1, 1), 0.0, 1e-5) << "polygon " << p;

        // The node values of the run.
        const Results R = read_results(rerun_model());
        ASSERT_EQ(R.nq, 5);
        ASSERT_EQ(R.np, m.np());
        std::map<std::array<int, 2>, int> node_at;
        for (int n = 1; n <= m.np(); ++n) node_at[m.ij[std::size_t(n - 1)]] = n;
        const int west = node_at.at({0, 2}), east = node_at.at({2 * STRIP_NX, 2});
        EXPECT_EQ(R.at(west, 1), 1.0f);
        EXPECT_EQ(R.at(west, 2), 0.0f);
        EXPECT_EQ(R.at(east, 1), 0.0f);
        EXPECT_EQ(R.at(east, 2), 1.0f);
        for (int n = 1; n <= m.np(); ++n) {
            EXPECT_NEAR(R.at(n, 1) + R.at(n, 2), 1.0f, 2e-6f) << "node " << n;
            const auto& p = m.ij[std::size_t(n - 1)];
            const int mirror = node_at.at({2 * STRIP_NX - p[0], p[1]});
            EXPECT_NEAR(R.at(n, 1), R.at(mirror, 2), 2e-6f) << "node " << n << " and " << mirror;
            for (int k = 3; k <= 5; ++k) EXPECT_EQ(R.at(n, k), 0.0f) << "node " << n << ", tracer " << k;
        }
        // The weights made from these node values: column means over each polygon's nodes,
        // columns divided by their largest value, rows by their sum.
        std::vector<std::array<double, 2>> mean(std::size_t(columns), {0.0, 0.0});
        for (int n = 1; n <= m.np(); ++n)
            for (int k = 0; k < 2; ++k)
                mean[std::size_t(m.ij[std::size_t(n - 1)][0])][std::size_t(k)] += R.at(n, k + 1);
        double top[2] = {0, 0};
        for (int i = 0; i < columns; ++i)
            for (int k = 0; k < 2; ++k) {
                mean[std::size_t(i)][std::size_t(k)] /= count[std::size_t(i)];
                top[k] = std::max(top[k], mean[std::size_t(i)][std::size_t(k)]);
            }
        for (int i = 0; i < columns; ++i) {
            const double a = mean[std::size_t(i)][0] / top[0], b = mean[std::size_t(i)][1] / top[1];
            EXPECT_NEAR(W.at(i + 1, 1), a / (a + b), 0.6e-6) << "polygon " << i + 1;
            EXPECT_NEAR(W.at(i + 1, 2), b / (a + b), 0.6e-6) << "polygon " << i + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A 1600 × 800 grid symmetric about y = 400 (triangles split along mirrored diagonals), cut
// into 4 × 3 rectangles whose middle row straddles the axis. Band edges lie off the lattice
// so that every node is clearly inside or outside, and every centroid has one nearest node.

constexpr int SYM_NX = 16, SYM_NY = 8;

Cell sym_mixed(int ci, int cj) {
    const int from_edge = std::min(cj, SYM_NY - 1 - cj);
    if ((ci + from_edge) % 4 != 0) return Cell::Quad;
    return cj < SYM_NY / 2 ? Cell::Slash : Cell::Backslash;
}

const double SYM_XB[] = {-10, 390, 790, 1190, 1610};
const double SYM_YB[] = {-10, 210, 590, 810};

// Polygon of column a (0..3) and band b (0..2).
int sym_poly(int a, int b) { return 3 * a + b + 1; }

std::vector<Ring> sym_polygons() {
    std::vector<Ring> polys;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 3; ++b) polys.push_back(rect(SYM_XB[a], SYM_YB[b], SYM_XB[a + 1], SYM_YB[b + 1]));
    return polys;
}

TEST_F(EndToEnd, MirrorSymmetricGridGivesMirroredWeights) {
    const Mesh m = lattice(SYM_NX, SYM_NY, 100, 100, sym_mixed);
    const std::vector<Ring> polys = sym_polygons();
    // NORTH and SOUTH mirror each other; AXIS sits on the axis.
    const std::vector<Station> st = {{600, 690, "NORTH"}, {1000, 400, "AXIS"}, {600, 110, "SOUTH"}};
    write_inputs(m, "long", polys, st);
    const Weights W = normal_run(polys, st);
    ASSERT_EQ(W.w.size(), polys.size());
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 3; ++b) {
            const int p = sym_poly(a, b), q = sym_poly(a, 2 - b);
            EXPECT_NEAR(W.at(p, 1), W.at(q, 3), 2e-6) << "polygons " << p << ", " << q;
            EXPECT_NEAR(W.at(p, 2), W.at(q, 2), 2e-6) << "polygons " << p << ", " << q;
            EXPECT_EQ(W.npts[std::size_t(p - 1)], W.npts[std::size_t(q - 1)]);
            EXPECT_GT(W.npts[std::size_t(p - 1)], 0);
        }
    // Each station weighs most in its own polygon.
    EXPECT_GT(W.at(sym_poly(1, 2), 1), 0.5);
    EXPECT_GT(W.at(sym_poly(2, 1), 2), 0.5);
    EXPECT_GT(W.at(sym_poly(1, 0), 3), 0.5);

    // One station alone has weight 1 everywhere. A polygon around the whole grid holds every
    // node, far more than a tenth of the grid.
    std::vector<Ring> with_all = polys;
    with_all.push_back(rect(-10, -10, 1610, 810));
    const std::vector<Station> one = {{1000, 400, "AXIS"}};
    testsupport::write_file(at("poly.txt"), polygon_file(with_all));
    testsupport::write_file(at("sta.txt"), station_file(one));
    const Weights W1 = normal_run(with_all, one);
    for (std::size_t p = 0; p < W1.text.size(); ++p) EXPECT_EQ(W1.text[p][0], "1.000000") << "polygon " << p + 1;
    ASSERT_EQ(W1.npts.size(), with_all.size());
    EXPECT_EQ(W1.npts.back(), m.np());
}

// Seven stations (two model runs) on the symmetric grid, with two stations of one group at one
// node, a station of the second group at the node of one of the first, a station outside every
// polygon, and a polygon that holds no node.
TEST_F(EndToEnd, SevenStationsSharedNodesOutsideStationEmptyPolygon) {
    const Mesh m = lattice(SYM_NX, SYM_NY, 100, 100, sym_mixed);
    std::vector<Ring> polys = sym_polygons();
    polys.push_back(rect(1005, 405, 1035, 435));  // 13: no node; centroid nearest node (1000, 400)
    polys.push_back(rect(990, 390, 1010, 410));   // 14: only the node (1000, 400)
    std::vector<Station> st = {
        {200, 100, "A"},        {600, 420, "B"},  {560, 330, "SAME_AS_B"},  {1400, 700, "D"},
        {1700, 100, "OUTSIDE"}, {1400, 400, "F"}, {1300, 650, "SAME_AS_D"},
    };
    write_inputs(m, "long", polys, st);
    keep("w0.txt", "kept.txt");
    const Weights W = normal_run(polys, st);
    ASSERT_EQ(W.w.size(), polys.size());

    EXPECT_EQ(W.column(2), W.column(3));
    EXPECT_EQ(W.column(4), W.column(7));
    EXPECT_NE(W.column(2), W.column(4));
    EXPECT_EQ(W.npts[12], 0);
    EXPECT_EQ(W.npts[13], 1);
    EXPECT_EQ(W.row(13), W.row(14));
    // The station outside lands in the polygon with the nearest centroid, (1400, 100), and
    // weighs most there.
    for (int p = 1; p <= int(polys.size()); ++p)
        if (p != sym_poly(3, 0)) {
            EXPECT_LT(W.at(p, 5), W.at(sym_poly(3, 0), 5)) << p;
        }

    // The second run holds tracers 1 and 2 at the nodes of stations 6 and 7 and every tracer at
    // 0 at the other stations' nodes; station 4's node, shared with station 7, gets its 0.00
    // card first and then station 7's card.
    const Lines cards = drvtest::text_lines(testsupport::read_file(at("kept.txt")));
    Lines bn;
    for (const std::string& l : cards)
        if (l.rfind("BN", 0) == 0) bn.push_back(l);
    ASSERT_EQ(bn.size(), 7u);
    const std::string zeros = "    0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00";
    for (int s = 0; s < 5; ++s) EXPECT_EQ(bn[std::size_t(s)].substr(16), zeros) << s + 1;
    EXPECT_EQ(bn[5].substr(16), "    1.00" + zeros.substr(8));
    EXPECT_EQ(bn[6].substr(16), "    0.00    1.00" + zeros.substr(16));
    EXPECT_EQ(bn[3].substr(0, 16), bn[6].substr(0, 16));

    // The same run with the outside station moved into that polygon gives the same file.
    const std::string first = testsupport::read_file(at("weights.csv"));
    st[4] = {1450, 150, "OUTSIDE"};
    testsupport::write_file(at("sta.txt"), station_file(st));
    normal_run(polys, st);
    EXPECT_EQ(testsupport::read_file(at("weights.csv")), first);
}

// Each model run of a program run starts afresh: the same ten stations given with their two
// groups swapped give the same weights, column for column.
TEST_F(EndToEnd, ModelRunsDoNotDependOnEarlierRuns) {
    const Mesh m = lattice(SYM_NX, SYM_NY, 100, 100, sym_mixed);
    const std::vector<Ring> polys = sym_polygons();
    std::vector<Station> st;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 3; ++b)
            if (st.size() < 10)
                st.push_back({SYM_XB[a] + 150, SYM_YB[b] + 60, std::string("S").append(std::to_string(st.size() + 1))});
    write_inputs(m, "long", polys, st);
    const Weights A = normal_run(polys, st);
    std::vector<Station> swapped(st.begin() + 5, st.end());
    swapped.insert(swapped.end(), st.begin(), st.begin() + 5);
    testsupport::write_file(at("sta.txt"), station_file(swapped));
    const Weights B = normal_run(polys, swapped);
    ASSERT_EQ(A.w.size(), polys.size());
    ASSERT_EQ(B.w.size(), polys.size());
    for (int p = 1; p <= int(polys.size()); ++p)
        for (int s = 1; s <= 10; ++s)  // station s of A is station (s + 4) % 10 + 1 of B
            EXPECT_NEAR(A.at(p, s), B.at(p, (s + 4) % 10 + 1), 1.01e-6) << "polygon " << p << ", station " << s;
}

// The listing of each model run, given a second name before the program runs, as a link to
// another file or as another name of the file: every model run writes through it, as the
// listing is replaced in place, so after the run the other file holds the last run's listing
// (the two stations of the last group held, where the earlier groups hold five), and the
// weights are those of a run without it. (A listing that is a file alone is deleted once its
// run's weights are stored; the next run makes it anew.)
TEST_F(EndToEnd, ListingWithASecondNameIsWrittenThroughByEveryModelRun) {
    const fs::path example = fs::path(VORDELMAX_SOURCE_DIR) / "examples/estuary";
    for (const char* f : {"grid.bin", "poly.txt", "sta.txt", "input.txt"})
        fs::copy_file(example / f, at(f), fs::copy_options::overwrite_existing);
    ASSERT_EQ(run().status, 0);
    const std::string plain = testsupport::read_file(at("weights.csv"));
    // The held values of the listing's table of boundary conditions that are 1.
    const auto held = [](const std::string& listing) {
        const std::size_t from = listing.find(" BOUNDARY CONDITIONS SPECIFIED FOR THE FOLLOWING NODES");
        const std::size_t to = listing.find("TIME IN FORWARD SECTION", from);
        if (from == std::string::npos || to == std::string::npos) return -1;
        const std::string table = listing.substr(from, to - from);
        int ones = 0;
        for (std::size_t at = table.find("1.000"); at != std::string::npos; at = table.find("1.000", at + 1)) ++ones;
        return ones;
    };
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "link" : "second name");
        fs::remove(at("weights.csv"));
        fs::remove(at("other.txt"));
        testsupport::write_file(at("other.txt"), "");
        if (symbolic) fs::create_symlink("other.txt", at("init_weights.OUT"));
        else fs::create_hard_link(at("other.txt"), at("init_weights.OUT"));
        const testsupport::RunResult r = run();
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(held(testsupport::read_file(at("other.txt"))), 2);
        EXPECT_EQ(testsupport::read_file(at("weights.csv")), plain);
        EXPECT_FALSE(fs::exists(fs::symlink_status(at("init_weights.OUT"))));
    }
}

// The largest station count the weights file holds: 99 stations in 20 model runs along a strip,
// one station in each of 99 polygons; each station weighs most in its own polygon, which
// shows that every group's tracers land in their stations' columns. A hundredth station is
// refused when the station file is read, before any model run.
TEST_F(EndToEnd, NinetyNineStationsAndOneMore) {
    const Mesh m = lattice(198, 1, 100, 100, all_quads);
    std::vector<Ring> polys;
    std::vector<Station> st;
    for (int k = 0; k < 99; ++k) {
        polys.push_back(rect(200 * k - 10, -10, 200 * k + 190, 110));  // centroid node (200k + 100, 50)
        st.push_back({200.0 * k + 100, 50, "STATION" + std::to_string(k + 1)});
    }
    write_inputs(m, "long", polys, st);
    const Weights W = normal_run(polys, st);
    ASSERT_EQ(W.w.size(), 99u);
    for (int p = 1; p <= 99; ++p)
        for (int s = 1; s <= 99; ++s)
            if (s != p) {
                EXPECT_GT(W.at(p, p), W.at(p, s)) << "polygon " << p << ", station " << s;
                EXPECT_GT(W.at(s, s), W.at(p, s)) << "polygon " << p << ", station " << s;
            }

    st.push_back({19700, 50, "EXTRA"});
    const std::string weights_before = testsupport::read_file(at("weights.csv"));
    testsupport::write_file(at("sta.txt"), station_file(st));
    auto r = run();
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const Lines log = drvtest::text_lines(testsupport::read_file(at("vordelmax.log")));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), " TOO MANY STATIONS: 100 (AT MOST 99 ALLOWED)");
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& l) { return l.rfind(" WEIGHT CALCULATION PROGRAM RUN NUMBER:", 0) == 0; }),
        0);
    // The earlier run's weights file is left as it was.
    EXPECT_EQ(testsupport::read_file(at("weights.csv")), weights_before);
}

// A grid of 18 nodes, whose results file is shorter than the 1000 bytes of a header, and the
// same grid with two nodes after the last that no element uses, one inside polygon 2 and one
// outside every polygon: the model's results hold no value for them; they count neither in
// their polygon's weights nor in its node count.
TEST_F(EndToEnd, TinyGridAndNodesNoElementUses) {
    Mesh m = lattice(3, 1, 100, 100, all_quads);
    ASSERT_EQ(m.np(), 18);
    // Centroids (40, 50), (150, 100) and (260, 50), each nearest a node of the elements.
    const std::vector<Ring> polys = {rect(-10, -10, 90, 110), rect(90, -10, 210, 210), rect(210, -10, 310, 110)};
    const std::vector<Station> st = {{40, 50, "LEFT"}, {260, 50, "RIGHT"}};
    write_inputs(m, "long", polys, st);
    const Weights W = normal_run(polys, st);
    ASSERT_EQ(W.w.size(), 3u);
    EXPECT_NEAR(W.at(1, 1), W.at(3, 2), 2e-6);
    EXPECT_NEAR(W.at(2, 1), 0.5, 2e-6);
    EXPECT_GT(W.at(1, 1), 0.5);
    EXPECT_EQ(W.npts, (std::vector<int>{5, 8, 5}));

    m.ij.push_back({3, 1});  // (150, 50), the centre of the middle cell
    m.ij.push_back({8, 0});  // (400, 0)
    write_inputs(m, "long", polys, st);
    const Weights X = normal_run(polys, st);
    EXPECT_EQ(X.text, W.text);
    EXPECT_EQ(X.npts, W.npts);
}

// A station whose polygon's centroid lies on a node that no element uses (a node left over
// from editing the grid): its tracer is held at the nearest node an element uses, so the
// weights and node counts are those of the grid without the stray node.
TEST_F(EndToEnd, StationOfAPolygonCentredOnANodeNoElementUses) {
    Mesh m = lattice(3, 1, 100, 100, all_quads);
    // The middle polygon's centroid is (150, 50), the centre of the middle cell.
    const std::vector<Ring> polys = {rect(-10, -10, 90, 110), rect(90, -10, 210, 110), rect(210, -10, 310, 110)};
    const std::vector<Station> st = {{40, 50, "LEFT"}, {150, 50, "MIDDLE"}, {260, 50, "RIGHT"}};
    write_inputs(m, "long", polys, st);
    const Weights W = normal_run(polys, st);
    ASSERT_EQ(W.w.size(), 3u);
    EXPECT_GT(W.at(1, 2), 0.05);  // the middle station counts beside it
    EXPECT_GT(W.at(3, 2), 0.05);

    m.ij.push_back({3, 1});  // (150, 50), node 19, in no element
    write_inputs(m, "long", polys, st);
    keep("w0.txt", "kept.txt");
    const Weights X = normal_run(polys, st);
    EXPECT_EQ(X.text, W.text);
    EXPECT_EQ(X.npts, W.npts);
    EXPECT_EQ(testsupport::read_file(at("kept.txt")).find("     -19"), std::string::npos);
}

// The mesh `m` with nodes that no element uses: those at the lattice points `among` numbered in
// lattice order among the mesh's own nodes (the elements renumbered to match), then those at
// `after` numbered after the last.
Mesh with_unused_nodes(const Mesh& m, const std::vector<std::array<int, 2>>& among,
                       const std::vector<std::array<int, 2>>& after) {
    std::map<std::array<int, 2>, int> number;
    for (const auto& p : m.ij) number[p] = 0;
    for (const auto& p : among) number[p] = 0;
    Mesh out = m;
    out.ij.clear();
    for (auto& [p, n] : number) {
        out.ij.push_back(p);
        n = int(out.ij.size());
    }
    for (auto& e : out.elements)
        for (int& n : e) n = number.at(m.ij[std::size_t(n - 1)]);
    out.ij.insert(out.ij.end(), after.begin(), after.end());
    return out;
}

// A grid of 8-node cells whose cell-centre points are nodes too, as a grid of 9-node cells kept
// as 8-node cells is: the centres, numbered among the cells' own nodes and after them, have no
// equation in the model and are neither averaged nor counted. Every polygon gets the weights and
// node count of the grid without them; the polygon whose only node is a centre takes its
// centroid node's values, as a polygon without nodes does.
TEST_F(EndToEnd, NodesNoElementUsesAmongTheOthersAndAfterThemChangeNoWeight) {
    const Mesh m = lattice(6, 2, 100, 100, all_quads);
    const std::vector<Ring> polys = {rect(-10, -10, 190, 210), rect(190, -10, 410, 210), rect(410, -10, 610, 210),
                                     rect(445, 42, 465, 62)};  // 4: only the centre (450, 50)
    const std::vector<Station> st = {{40, 50, "WEST"}, {300, 160, "MIDDLE"}, {560, 150, "EAST"}};
    write_inputs(m, "long", polys, st);
    const Weights W = normal_run(polys, st);
    ASSERT_EQ(W.w.size(), polys.size());
    EXPECT_EQ(W.npts[3], 0);

    std::vector<std::array<int, 2>> among, after;
    for (int ci = 0; ci < 6; ++ci)
        for (int cj = 0; cj < 2; ++cj) (ci == 2 ? after : among).push_back({2 * ci + 1, 2 * cj + 1});
    after.push_back({14, 2});  // (700, 100), outside every polygon
    const Mesh u = with_unused_nodes(m, among, after);
    ASSERT_EQ(u.np(), m.np() + 13);
    write_inputs(u, "long", polys, st);
    const Weights X = normal_run(polys, st);
    EXPECT_EQ(X.text, W.text);
    EXPECT_EQ(X.npts, W.npts);
    EXPECT_NE(X.row(4), "-9.990000,-9.990000,-9.990000,");
}

// A polygon over a patch of the grid that no station's tracer reaches gets -9.99 in every
// column, and a warning on the console and in the log names it.
TEST_F(EndToEnd, PolygonThatNoTracerReachesIsNamed) {
    Mesh m = lattice(3, 1, 100, 100, all_quads);
    const Mesh patch = lattice(1, 1, 100, 100, all_quads);
    const int first = m.np();
    for (const auto& p : patch.ij) m.ij.push_back({p[0] + 20, p[1]});  // 1000 m away
    for (const auto& e : patch.elements) {
        std::vector<int> shifted;
        for (int n : e) shifted.push_back(n + first);
        m.elements.push_back(shifted);
    }
    const std::vector<Ring> polys = {rect(-10, -10, 150, 110), rect(150, -10, 310, 110), rect(990, -10, 1110, 110)};
    const std::vector<Station> st = {{40, 50, "LEFT"}, {260, 50, "RIGHT"}};
    write_inputs(m, "short", polys, st);
    const auto r = run();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Weights W = read_weights(testsupport::read_file(at("weights.csv")), 3, 2);
    ASSERT_EQ(W.text.size(), 3u);
    EXPECT_EQ(W.text[2], (std::vector<std::string>{"-9.990000", "-9.990000"}));
    EXPECT_NEAR(W.at(1, 1) + W.at(1, 2), 1.0, 1e-6);
    const Lines warning = {"    ********** WARNING **********",
                           "    NO TRACER REACHES POLYGON      3: ITS WEIGHTS ARE -9.99"};
    const Lines out = drvtest::text_lines(r.out),
                log = drvtest::text_lines(testsupport::read_file(at("vordelmax.log")));
    for (const Lines* lines : {&out, &log}) {
        const auto at_warning = std::search(lines->begin(), lines->end(), warning.begin(), warning.end());
        EXPECT_NE(at_warning, lines->end()) << testing::PrintToString(*lines);
    }
}

// ---------------------------------------------------------------------------------------------
// Grids that both layouts hold alike give the same weights file; grids the model refuses end
// the run with the model's message and a failure status.

TEST_F(EndToEnd, LongAndShortLayoutsGiveTheSameWeights) {
    const Mesh m = lattice(SYM_NX, SYM_NY, 100, 100, sym_mixed);
    const std::vector<Ring> polys = sym_polygons();
    const std::vector<Station> st = {{600, 690, "N"}, {1000, 400, "C"}, {600, 110, "S"}, {1400, 100, "E"}};
    std::string files[2];
    const char* layouts[] = {"long", "short"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(layouts[k]);
        write_inputs(m, layouts[k], polys, st);
        normal_run(polys, st);
        files[k] = testsupport::read_file(at("weights.csv"));
    }
    EXPECT_EQ(files[0], files[1]);
}

// Grids of more nodes than the model holds (but not more than the driver reads): the driver
// gets as far as the first model run, and the model stops while reading the grid.
TEST_F(EndToEnd, GridTheModelRefusesEndsTheRun) {
    struct C {
        const char* layout;
        int status;
        Lines tail;  // the console's last lines
    } cases[] = {
        {"long",
         1,
         {"  Number of nodes on binary geometry file exceeds dimensions ", "  Increase value of MNP in PARAM.COM",
          "  Number of nodes in geo file =       100001", "Subroutine GETGEOMS"}},
        {"short", testsupport::code_status(7937), {" STOP in GETGEOMS - EXCEEDED MAXP"}},
    };
    // 100001 nodes on a line, one element on the first three.
    std::string nodes = "nodes 100001\n";
    for (int n = 0; n < 100001; ++n) nodes += std::to_string(n) + " 0\n";
    const std::vector<Ring> polys = {rect(-0.5, -1, 10.5, 1)};
    const std::vector<Station> st = {{5, 0, "ONE"}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.layout);
        write_inputs(std::string("layout ") + c.layout + "\n" + nodes + "elements 1\n1 2 3 0 0 0 0 0 1 0.0 1\n", polys,
                     st);
        ASSERT_FALSE(HasFatalFailure());
        auto r = run();
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const Lines out = drvtest::text_lines(r.out + r.err);
        ASSERT_GE(out.size(), c.tail.size());
        bool found = false;  // the lines stand together, in this order
        for (std::size_t k = 0; k + c.tail.size() <= out.size() && !found; ++k)
            found = Lines(out.begin() + long(k), out.begin() + long(k + c.tail.size())) == c.tail;
        EXPECT_TRUE(found) << r.out << r.err;
        const Lines log = drvtest::text_lines(testsupport::read_file(at("vordelmax.log")));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), " CALCULATING WEIGHTS...");
        EXPECT_FALSE(fs::exists(at("weights.csv")));
    }
}

}  // namespace
