// Frontal solver and re-solution on small assembled systems: solutions against a direct
// double-precision solve, several right-hand sides, re-use of stored factors, front layout
// (hole reuse, compaction, pivot ties) and every stop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/blocks.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/resol.hpp"
#include "model/solver/solve.hpp"
#include "model/solver/storedfactor.hpp"
#include "solver_fixture.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

using solvertest::LISTING;

// A system given element by element: node lists, element matrices (row-major), element
// right-hand sides per member, equation numbers per node (0 = held node, no equation).
struct System {
    int nodes = 0;
    std::vector<int> nbc;                                   // per node 1..nodes (index 0 unused)
    std::vector<std::vector<int>> elem_nodes;               // element e (0-based) -> node numbers
    std::vector<std::vector<double>> elem_mat;              // NCN x NCN row-major
    std::vector<std::vector<std::vector<float>>> elem_rhs;  // [e][member][local node]
    std::vector<int> order;                                 // ELORD, element numbers 1-based (0 ends)
    int ncn_override_elem = 0;                              // element that reports NCN = 0
};

const System* g_sys = nullptr;
int g_calls = 0;

void element_hook(int32_t& N, int32_t& MODE) {
    ++g_calls;
    const System& s = *g_sys;
    const int e = N - 1;
    if (N == s.ncn_override_elem) {
        BLK1.NCN = 0;
        return;
    }
    const int ncn = int(s.elem_nodes[e].size());
    BLK1.NCN = ncn;
    for (int i = 1; i <= ncn; ++i)
        for (int j = 1; j <= ncn; ++j)
            BLKEST.ESTIFM(i, j) = MODE == 2 ? 0.0f : float(s.elem_mat[e][std::size_t((i - 1) * ncn + (j - 1))]);
    if (e < int(s.elem_rhs.size()))
        for (int k = 1; k <= BLKCON.NQG; ++k)
            for (int i = 1; i <= ncn; ++i) {
                const int eqn = BLKNOD.NBC(s.elem_nodes[e][std::size_t(i - 1)]);
                if (eqn > 0) BLKSOL.R1(eqn, k) += s.elem_rhs[e][std::size_t(k - 1)][std::size_t(i - 1)];
            }
}

class FrontTest : public solvertest::SolverCallTest {
protected:
    FrontTest() : SolverCallTest("front") {}

    void TearDown() override {
        g_sys = nullptr;
        SolverCallTest::TearDown();
    }

    // Loads the system into the blocks: mesh, numbering, last elements, R1 cleared.
    void load(const System& s, int nqg) {
        g_sys = &s;
        const int ne = int(s.elem_nodes.size());
        BLK1.NE = ne;
        BLK1.NP = s.nodes;
        BLKCON.NQG = nqg;
        int nszf = 0;
        for (int n = 1; n <= s.nodes; ++n) {
            BLKNOD.NBC(n) = s.nbc[std::size_t(n)];
            nszf = std::max(nszf, s.nbc[std::size_t(n)]);
        }
        BLK1.NSZF = nszf;
        for (int e = 1; e <= ne; ++e) {
            BLKNOD.IMAT(e) = 1;
            BLKNOD.NETYP(e) = 10;
            for (int j = 1; j <= 20; ++j) BLKNOD.NOP(e, j) = 0;
            for (std::size_t j = 0; j < s.elem_nodes[std::size_t(e - 1)].size(); ++j)
                BLKNOD.NOP(e, long(j + 1)) = s.elem_nodes[std::size_t(e - 1)][j];
        }
        std::vector<int> order = s.order;
        if (order.empty())
            for (int e = 1; e <= ne; ++e) order.push_back(e);
        for (int i = 1; i <= ne; ++i) BLKNOD.ELORD(i) = i <= int(order.size()) ? order[std::size_t(i - 1)] : 0;
        for (int q = 1; q <= nszf; ++q) BLKSOL.LASTEL(q) = 0;
        for (int i = int(order.size()); i >= 1; --i) {
            const int e = order[std::size_t(i - 1)];
            if (e == 0) continue;
            for (int node : s.elem_nodes[std::size_t(e - 1)]) {
                const int q = BLKNOD.NBC(node);
                if (q > 0 && BLKSOL.LASTEL(q) == 0) BLKSOL.LASTEL(q) = e;
            }
        }
        clear_r1(nszf);
    }
    static void clear_r1(int nszf) {
        for (int k = 1; k <= 20; ++k)
            for (int q = 0; q <= nszf; ++q) BLKSOL.R1(q, k) = 0.0f;
    }
    std::string listing() {
        io::close(LISTING);
        std::string t = testsupport::read_file(dir.path() / "listing.txt");
        io::remove_file((dir.path() / "listing.txt").string());
        io::open(LISTING, "listing.txt", io::Status::Unknown, io::Form::Text);
        return t;
    }
};

// Global matrix and right-hand sides of the system in double precision, equations 1..nszf.
struct Dense {
    int n = 0;
    std::vector<double> a;  // n x n row-major
    std::vector<std::vector<double>> b;
};

Dense assemble(const System& s, int nqg, const std::vector<std::vector<float>>& preload) {
    Dense d;
    for (int n = 1; n <= s.nodes; ++n) d.n = std::max(d.n, s.nbc[std::size_t(n)]);
    d.a.assign(std::size_t(d.n * d.n), 0.0);
    d.b.assign(std::size_t(nqg), std::vector<double>(std::size_t(d.n), 0.0));
    for (std::size_t e = 0; e < s.elem_nodes.size(); ++e) {
        const auto& nodes = s.elem_nodes[e];
        const int ncn = int(nodes.size());
        for (int i = 0; i < ncn; ++i) {
            const int qi = s.nbc[std::size_t(nodes[std::size_t(i)])];
            if (qi == 0) continue;
            for (int j = 0; j < ncn; ++j) {
                const int qj = s.nbc[std::size_t(nodes[std::size_t(j)])];
                if (qj == 0) continue;
                d.a[std::size_t((qi - 1) * d.n + (qj - 1))] += double(float(s.elem_mat[e][std::size_t(i * ncn + j)]));
            }
            if (e < s.elem_rhs.size())
                for (int k = 0; k < nqg; ++k)
                    d.b[std::size_t(k)][std::size_t(qi - 1)] += s.elem_rhs[e][std::size_t(k)][std::size_t(i)];
        }
    }
    for (int k = 0; k < nqg && k < int(preload.size()); ++k)
        for (int q = 0; q < d.n; ++q) d.b[std::size_t(k)][std::size_t(q)] += preload[std::size_t(k)][std::size_t(q)];
    return d;
}

// Gaussian elimination with partial pivoting.
std::vector<double> solve_dense(Dense d, int k) {
    const int n = d.n;
    std::vector<double>& a = d.a;
    std::vector<double> x = d.b[std::size_t(k)];
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[std::size_t(r * n + c)]) > std::fabs(a[std::size_t(p * n + c)])) p = r;
        for (int j = 0; j < n; ++j) std::swap(a[std::size_t(c * n + j)], a[std::size_t(p * n + j)]);
        std::swap(x[std::size_t(c)], x[std::size_t(p)]);
        for (int r = c + 1; r < n; ++r) {
            const double f = a[std::size_t(r * n + c)] / a[std::size_t(c * n + c)];
            for (int j = c; j < n; ++j) a[std::size_t(r * n + j)] -= f * a[std::size_t(c * n + j)];
            x[std::size_t(r)] -= f * x[std::size_t(c)];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double s = x[std::size_t(r)];
        for (int j = r + 1; j < n; ++j) s -= a[std::size_t(r * n + j)] * x[std::size_t(j)];
        x[std::size_t(r)] = s / a[std::size_t(r * n + r)];
    }
    return x;
}

// Laplace on a strip of 4-node bilinear quadrilaterals, nx x ny cells, unit squares; the
// nodes of the left column are held (no equation); elements ordered along the strip.
System laplace_strip(int nx, int ny) {
    System s;
    const int cols = nx + 1, rows = ny + 1;
    s.nodes = cols * rows;
    s.nbc.assign(std::size_t(s.nodes + 1), 0);
    auto node = [&](int i, int j) { return i * rows + j + 1; };
    int q = 0;
    for (int i = 0; i < cols; ++i)
        for (int j = 0; j < rows; ++j) s.nbc[std::size_t(node(i, j))] = i == 0 ? 0 : ++q;
    // Bilinear Laplace stiffness of a unit square, nodes counter-clockwise.
    const double k4[16] = {4, -1, -2, -1, -1, 4, -1, -2, -2, -1, 4, -1, -1, -2, -1, 4};
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            s.elem_nodes.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
            std::vector<double> m(16);
            for (int t = 0; t < 16; ++t) m[std::size_t(t)] = k4[t] / 6.0;
            // a small mass term keeps the system well away from singular
            for (int t = 0; t < 4; ++t) m[std::size_t(t * 5)] += 0.05 * (1 + (i + j + t) % 3);
            s.elem_mat.push_back(m);
        }
    return s;
}

void add_element_rhs(System& s, int nqg) {
    s.elem_rhs.clear();
    for (std::size_t e = 0; e < s.elem_nodes.size(); ++e) {
        std::vector<std::vector<float>> f(static_cast<std::size_t>(nqg));
        for (int k = 0; k < nqg; ++k)
            for (std::size_t i = 0; i < s.elem_nodes[e].size(); ++i)
                f[std::size_t(k)].push_back(0.1f * float((int(e) * 7 + int(i) * 3 + k * 5) % 11) - 0.4f);
        s.elem_rhs.push_back(f);
    }
}

// Largest count, over the elements in order, of equations already met and not yet past
// their last element.
int max_active(const System& s) {
    std::vector<int> first(std::size_t(s.nodes + 1), 0), last(std::size_t(s.nodes + 1), 0);
    const int ne = int(s.elem_nodes.size());
    for (int e = 1; e <= ne; ++e)
        for (int node : s.elem_nodes[std::size_t(e - 1)]) {
            const int q = s.nbc[std::size_t(node)];
            if (q == 0) continue;
            if (first[std::size_t(q)] == 0) first[std::size_t(q)] = e;
            last[std::size_t(q)] = e;
        }
    int best = 0;
    for (int e = 1; e <= ne; ++e) {
        int active = 0;
        for (int q = 1; q <= s.nodes; ++q)
            active += first[std::size_t(q)] != 0 && first[std::size_t(q)] <= e && e <= last[std::size_t(q)];
        best = std::max(best, active);
    }
    return best;
}

std::vector<float> r1_column(int k) {
    std::vector<float> v;
    for (int q = 1; q <= BLK1.NSZF; ++q) v.push_back(BLKSOL.R1(q, k));
    return v;
}

std::vector<uint32_t> bits(const std::vector<float>& v) {
    std::vector<uint32_t> b;
    for (float x : v) b.push_back(std::bit_cast<uint32_t>(x));
    return b;
}

// The code of the stop that ends `f` (-1 when it returns).
int stop_status(const std::function<void()>& f) {
    const testsupport::Outcome o = testsupport::outcome_of(f);
    return o.stopped ? std::stoi(o.message) : -1;
}

TEST_F(FrontTest, SolvesAssembledSystemsWithHeldNodesAgainstDirectSolve) {
    for (auto [nx, ny] : {std::pair{3, 2}, std::pair{12, 5}, std::pair{40, 9}}) {
        System s = laplace_strip(nx, ny);
        add_element_rhs(s, 3);
        load(s, 3);
        int32_t mode = 1;
        solve_front(mode, element_hook);
        EXPECT_EQ(BLKBUF.NEQB, BLK1.NSZF);
        const Dense d = assemble(s, 3, {});
        for (int k = 1; k <= 3; ++k) {
            const std::vector<double> x = solve_dense(d, k - 1);
            double err = 0, scale = 0;
            for (int q = 1; q <= d.n; ++q) {
                err = std::max(err, std::fabs(double(BLKSOL.R1(q, k)) - x[std::size_t(q - 1)]));
                scale = std::max(scale, std::fabs(x[std::size_t(q - 1)]));
            }
            EXPECT_LT(err, 1e-5 * std::max(1.0, scale)) << nx << "x" << ny << " member " << k;
        }
        // The widest front is the largest number of equations between their first and last
        // element at any element of the order.
        const std::string text = listing();
        char line[80];
        std::snprintf(line, sizeof line, "%20s%-32s%10d\r\n", "", "MAXIMUM FRONT WIDTH", max_active(s));
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_NE(text.find("                    BUFFER BLOCKS WRITTEN                    1\r\n"), std::string::npos);
        EXPECT_NE(text.find("                    TIME IN FORWARD SECTION OF FRONT"), std::string::npos);
        EXPECT_NE(text.find("                    TOTAL TIME IN   ELEMENTS        "), std::string::npos);
        EXPECT_EQ(BLKXYZ.NBLKS, 1);
        EXPECT_EQ(BLKSAV.NRECL(1, 1), 1);
    }
    io::close(ECHO_CHANNEL);
    EXPECT_NE(testsupport::read_file(dir.path() / "echo.txt")
                  .find("  CREATING BUFFER FILE  NRECL(   1,   1) =         1\r\n"),
              std::string::npos);
}

TEST_F(FrontTest, SeveralRightHandSidesGiveBitwiseTheSingleSolutions) {
    for (int nqg : {5, 13, 20}) {
        System s = laplace_strip(25, 7);
        add_element_rhs(s, nqg);
        load(s, nqg);
        int32_t mode = 1;
        solve_front(mode, element_hook);
        std::vector<std::vector<float>> together;
        for (int k = 1; k <= nqg; ++k) together.push_back(r1_column(k));
        for (int k = 0; k < nqg; ++k) {
            System one = s;
            for (auto& f : one.elem_rhs) f = {f[std::size_t(k)]};
            load(one, 1);
            solve_front(mode, element_hook);
            EXPECT_EQ(bits(r1_column(1)), bits(together[std::size_t(k)])) << nqg << " members, member " << k + 1;
        }
    }
}

TEST_F(FrontTest, ResolutionReusesTheStoredFactors) {
    System s = laplace_strip(20, 6);
    load(s, 2);
    // Right-hand sides given before the solve (none from the elements): the re-solution
    // reduces them exactly as the factorisation did.
    std::vector<std::vector<float>> pre(2, std::vector<float>(std::size_t(BLK1.NSZF)));
    for (int k = 0; k < 2; ++k)
        for (int q = 0; q < BLK1.NSZF; ++q)
            pre[std::size_t(k)][std::size_t(q)] = float((q * 13 + k * 7) % 17) * 0.25f - 2.0f;
    auto preload = [&](const std::vector<std::vector<float>>& p) {
        clear_r1(BLK1.NSZF);
        for (int k = 0; k < 2; ++k)
            for (int q = 1; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k + 1) = p[std::size_t(k)][std::size_t(q - 1)];
    };
    preload(pre);
    int32_t mode = 1;
    solve_front(mode, element_hook);
    const auto first = std::vector{r1_column(1), r1_column(2)};
    BLKSAV.IRESL(1) = 1;

    // The same right-hand sides again: bitwise the same solution.
    preload(pre);
    g_calls = 0;
    int32_t two = 2;
    solve_resol(two, element_hook);
    EXPECT_EQ(g_calls, BLK1.NE);
    EXPECT_EQ(bits(r1_column(1)), bits(first[0]));
    EXPECT_EQ(bits(r1_column(2)), bits(first[1]));

    // New right-hand sides, some from the elements: the solution of the same matrix.
    add_element_rhs(s, 2);
    std::vector<std::vector<float>> pre2 = pre;
    for (auto& col : pre2)
        for (float& v : col) v = -0.5f * v + 1.0f;
    preload(pre2);
    solve_resol(two, element_hook);
    const Dense d = assemble(s, 2, pre2);
    for (int k = 1; k <= 2; ++k) {
        const std::vector<double> x = solve_dense(d, k - 1);
        for (int q = 1; q <= d.n; ++q) EXPECT_NEAR(BLKSOL.R1(q, k), x[std::size_t(q - 1)], 1e-4) << q;
    }
    // Re-solutions leave the factorisation intact.
    preload(pre);
    s.elem_rhs.clear();
    solve_resol(two, element_hook);
    EXPECT_EQ(bits(r1_column(1)), bits(first[0]));
    const std::string text = listing();
    EXPECT_NE(text.find("                    TIME IN FORWARD SECTION OF RESOL"), std::string::npos);
}

// Everything a FRONT call leaves behind, bit for bit (listing without its timing values).
struct FrontOutcome {
    std::vector<uint32_t> r1, buffer, front;
    std::vector<int32_t> counts;
    std::string listing;
    bool operator==(const FrontOutcome&) const = default;
};

FrontOutcome outcome(int nqg, const std::string& listing_text) {
    FrontOutcome o;
    for (int k = 1; k <= nqg; ++k)
        for (int q = 0; q <= BLK1.NSZF; ++q) o.r1.push_back(std::bit_cast<uint32_t>(BLKSOL.R1(q, k)));
    const auto& B = BLKBUF;
    for (int m = 1; m <= B.NEQB; ++m) {
        o.buffer.push_back(uint32_t(B.LCOLB(m)));
        o.buffer.push_back(uint32_t(B.LPIVB(m)));
        o.buffer.push_back(std::bit_cast<uint32_t>(B.PIVB(m)));
    }
    int32_t words = 0;
    for (int m = 1; m <= B.NEQB; ++m) words += B.LCOLB(m);
    for (int32_t w = 1; w <= words; ++w) {
        o.buffer.push_back(uint32_t(B.HDRB(w)));
        o.buffer.push_back(std::bit_cast<uint32_t>(B.ROWB(w)));
        o.buffer.push_back(std::bit_cast<uint32_t>(B.COLB(w)));
    }
    const auto& F = BLKFRN;
    for (std::size_t i = 0; i < MFRNT * MFRNT; ++i) o.front.push_back(std::bit_cast<uint32_t>(F.EQ.data()[i]));
    for (int r = 1; r <= int(MFRNT); ++r) {
        o.front.push_back(uint32_t(F.LHED(r)));
        o.front.push_back(std::bit_cast<uint32_t>(F.ROWP(r)));
        o.front.push_back(std::bit_cast<uint32_t>(F.COLP(r)));
    }
    o.front.push_back(uint32_t(F.LPIV));
    o.front.push_back(std::bit_cast<uint32_t>(F.PIVOT));
    for (int q = 1; q <= BLK1.NSZF; ++q) o.front.push_back(uint32_t(BLKSOL.NLOC(q)));
    for (int j = 1; j <= 20; ++j) {
        o.front.push_back(uint32_t(BLKELM.NK(j)));
        o.front.push_back(uint32_t(BLKELM.LDST(j)));
        o.front.push_back(std::bit_cast<uint32_t>(BLKELM.QR(j)));
    }
    o.counts = {B.NEQB, B.IPT, BLKXYZ.NBLKS, BLKSAV.NRECL(1, 1), BLK1.NCN};
    o.listing = testsupport::without_timing_lines(listing_text);
    return o;
}

// A call that assembles the elements of the stored factorisation again reuses it; a call whose
// elements differ anywhere eliminates afresh from there. Either way every result and every
// array left behind is bitwise what a fresh elimination gives, also for a later call that reuses
// a factorisation made partly from stored elements.
TEST_F(FrontTest, ReusedFactorisationLeavesWhatAFreshEliminationLeaves) {
    // The strip with a copy of element 50 assembled just before it (it completes no equation,
    // so the later calls may skip it).
    System base = laplace_strip(30, 6);
    const int copy = int(base.elem_nodes.size()) + 1;
    base.elem_nodes.push_back(base.elem_nodes[49]);
    base.elem_mat.push_back(base.elem_mat[49]);
    for (int e = 1; e < copy; ++e) {
        if (e == 50) base.order.push_back(copy);
        base.order.push_back(e);
    }
    struct Case {
        const char* name;
        std::function<void(System&)> change;  // the second and third calls' system
        int nqg2;
        bool reused;             // the second call reuses the factorisation
        bool skip_copy = false;  // the later calls skip the copy of element 50
    };
    auto nudge = [](System& s, std::size_t e) {
        float v = float(s.elem_mat[e][0]);
        s.elem_mat[e][0] = double(std::nextafter(v, 10.0f));
    };
    const int last = copy - 2;  // the last element of the order
    const std::vector<Case> cases = {
        {"right-hand sides only", [](System&) {}, 3, true},
        {"fewer right-hand sides", [](System&) {}, 1, true},
        {"first element's matrix", [&](System& s) { nudge(s, 0); }, 3, false},
        {"a middle element's matrix by one unit", [&](System& s) { nudge(s, 77); }, 3, false},
        {"last element's matrix", [&](System& s) { nudge(s, std::size_t(last)); }, 3, false},
        {"a middle element without nodes", [](System& s) { s.ncn_override_elem = 90; }, 3, false},
        {"a held node more",
         [](System& s) {
             for (int& q : s.nbc) q = q == 40 ? 0 : (q > 40 ? q - 1 : q);
         },
         3, false},
        {"an element skipped", [](System&) {}, 3, false, true},
    };
    auto seed_rhs = [](int nqg, float shift) {
        for (int k = 1; k <= nqg; ++k)
            for (int q = 1; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = float((q * 7 + k * 3) % 13) * 0.125f - shift;
    };
    auto sequence = [&](const Case& c, bool reuse, std::vector<bool>& reused) {
        // Either way the first call eliminates afresh; without reuse, every call does.
        STORED_FACTOR.forget();
        std::optional<tuned::Reference> fresh;
        if (!reuse) fresh.emplace();
        // Arrays that outlive a call start from the same contents in both sequences.
        BLKFRN.EQ.fill(7.0f);
        BLKFRN.LHED.fill(0);
        BLKFRN.ROWP.fill(3.0f);
        BLKFRN.COLP.fill(3.0f);
        BLKSOL.NLOC.fill(5);
        BLKELM.NK.fill(0);
        BLKELM.LDST.fill(0);
        listing();
        System first = base;
        add_element_rhs(first, 3);
        System later = base;
        c.change(later);
        add_element_rhs(later, c.nqg2);
        for (auto& f : later.elem_rhs)
            for (auto& col : f)
                for (float& v : col) v = 0.5f - v;
        std::vector<FrontOutcome> out;
        int32_t mode = 1;
        load(first, 3);
        seed_rhs(3, 0.5f);
        solve_front(mode, element_hook);
        reused.push_back(STORED_FACTOR.last_reused());
        out.push_back(outcome(3, listing()));
        for (float shift : {0.25f, 1.5f}) {
            load(later, c.nqg2);
            if (c.skip_copy) BLKNOD.IMAT(copy) = 0;
            seed_rhs(c.nqg2, shift);
            solve_front(mode, element_hook);
            reused.push_back(STORED_FACTOR.last_reused());
            out.push_back(outcome(c.nqg2, listing()));
        }
        return out;
    };
    for (const Case& c : cases) {
        std::vector<bool> reused, fresh_reused;
        const std::vector<FrontOutcome> with = sequence(c, true, reused);
        const std::vector<FrontOutcome> fresh = sequence(c, false, fresh_reused);
        EXPECT_EQ(reused, (std::vector<bool>{false, c.reused, true})) << c.name;
        EXPECT_EQ(fresh_reused, (std::vector<bool>{false, false, false})) << c.name;
        for (std::size_t i = 0; i < with.size(); ++i) {
            EXPECT_TRUE(with[i].r1 == fresh[i].r1) << c.name << ", call " << i + 1;
            EXPECT_TRUE(with[i].buffer == fresh[i].buffer) << c.name << ", call " << i + 1;
            EXPECT_TRUE(with[i].front == fresh[i].front) << c.name << ", call " << i + 1;
            EXPECT_EQ(with[i].counts, fresh[i].counts) << c.name << ", call " << i + 1;
            EXPECT_EQ(with[i].listing, fresh[i].listing) << c.name << ", call " << i + 1;
        }
        // The solutions of the later calls are not those of the first.
        EXPECT_FALSE(with[1].r1 == with[2].r1) << c.name;
    }
}

TEST_F(FrontTest, AGuardedCallBetweenLeavesNoRecordToFollow) {
    // A call under a Reference guard factorises another matrix into the buffer; the call after
    // the guard, with the elements of the call before it, must not follow the earlier record
    // (it would reduce with the other matrix's equations) and leaves what a fresh call leaves.
    System a = laplace_strip(30, 6);
    add_element_rhs(a, 2);
    System b = a;
    for (auto& m : b.elem_mat)
        for (double& v : m) v *= 2.0;
    int32_t mode = 1;
    STORED_FACTOR.forget();
    load(a, 2);
    solve_front(mode, element_hook);
    listing();
    {
        tuned::Reference guard;
        load(b, 2);
        solve_front(mode, element_hook);
        EXPECT_FALSE(STORED_FACTOR.last_reused());
    }
    listing();
    load(a, 2);
    solve_front(mode, element_hook);
    EXPECT_FALSE(STORED_FACTOR.last_reused());
    const FrontOutcome after = outcome(2, listing());

    STORED_FACTOR.forget();
    load(a, 2);
    solve_front(mode, element_hook);
    EXPECT_TRUE(after == outcome(2, listing()));
}

// Entries that are not finite go through the elimination, the stored equations and the
// back-substitution: the tuned path (which takes every stored term as it is, holes and the pivot
// included) and the reference path give the same bits, on the call that eliminates and on the
// one that follows its record. A NaN on the first fully summed diagonal becomes the pivot, and
// the front holds holes when it is eliminated.
TEST_F(FrontTest, NonFiniteEntriesGiveTheSameBitsOnEitherPath) {
    struct Case {
        const char* name;
        std::size_t elem, entry;  // element (0-based) and row-major entry changed
        float value;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"NaN diagonal", 40, 0, std::numeric_limits<float>::quiet_NaN()},
        {"infinite diagonal", 40, 5, inf},
        {"infinite off-diagonal", 70, 1, -inf},
    };
    for (const Case& c : cases) {
        System s = laplace_strip(30, 6);
        s.elem_mat[c.elem][c.entry] = double(c.value);
        add_element_rhs(s, 5);
        auto calls = [&](bool reference) {
            STORED_FACTOR.forget();
            std::optional<tuned::Reference> guard;
            if (reference) guard.emplace();
            std::vector<FrontOutcome> out;
            int32_t mode = 1;
            for (int call = 0; call < 2; ++call) {
                load(s, 5);
                solve_front(mode, element_hook);
                out.push_back(outcome(5, listing()));
            }
            EXPECT_EQ(STORED_FACTOR.last_reused(), !reference) << c.name;
            return out;
        };
        const std::vector<FrontOutcome> tuned_path = calls(false);
        const std::vector<FrontOutcome> plain_path = calls(true);
        for (std::size_t i = 0; i < tuned_path.size(); ++i) {
            EXPECT_TRUE(tuned_path[i].r1 == plain_path[i].r1) << c.name << ", call " << i + 1;
            EXPECT_TRUE(tuned_path[i].buffer == plain_path[i].buffer) << c.name << ", call " << i + 1;
        }
    }
}

// Overlapping windows of w nodes that slide by s: each element after the first completes the s
// equations that leave the window, so the tuned elimination takes them together. The matrix
// entries come from `entry`(element, i, j) and are dense, symmetric in pattern and diagonally
// dominant unless `entry` says otherwise.
System sliding_windows(int n, int w, int s, const std::function<double(int, int, int)>& entry) {
    System sys;
    sys.nodes = n;
    sys.nbc.assign(std::size_t(n + 1), 0);
    for (int q = 1; q <= n; ++q) sys.nbc[std::size_t(q)] = q;
    for (int first = 1; first <= n; first += s) {
        std::vector<int> nodes;
        for (int q = first; q < first + w && q <= n; ++q) nodes.push_back(q);
        const int e = int(sys.elem_nodes.size());
        const int ncn = int(nodes.size());
        std::vector<double> m(std::size_t(ncn * ncn));
        for (int i = 0; i < ncn; ++i)
            for (int j = 0; j < ncn; ++j) m[std::size_t(i * ncn + j)] = entry(e, i, j);
        sys.elem_nodes.push_back(nodes);
        sys.elem_mat.push_back(m);
        if (first + w > n) break;
    }
    return sys;
}

// A deterministic spread of small integers for the entries.
int spread(int e, int i, int j) { return (e * 131 + std::min(i, j) * 31 + std::max(i, j) * 17 + i * 7) % 23; }

double dominant(int e, int i, int j) {
    if (i == j) return 8.0 + spread(e, i, j) * 0.25;
    const int h = spread(e, i, j);
    return h % 5 == 0 ? 0.0 : -0.1 * (h % 7) - 0.05;  // zeros leave masked rows inside a range
}

// Eliminating several pivots in one sweep leaves every bit that eliminating one at a time
// leaves (the Reference guard's path): the stored equations, the right-hand sides, the front
// and its counters, on fronts whose pivots' rows have masked and dropped entries, whose ranges
// of rows meet or lie apart, whose entries cancel or are not finite, and across a compaction
// and a full buffer block.
TEST_F(FrontTest, EliminationsInOneSweepGiveTheBitsOfOneAtATime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<System()> make;
        int32_t mbuf = 0;    // buffer words, 0 for the full buffer
        bool flush = false;  // in the process's numerical mode: tiny results flushed to signed zeros
    };
    auto windows = [](int w, int s, std::function<double(int, int, int)> entry) {
        return [=] { return sliding_windows(60, w, s, entry); };
    };
    const std::vector<Case> cases = {
        {"one completed per element", windows(6, 1, dominant)},
        {"three completed per element", windows(8, 3, dominant)},
        {"four completed per element", windows(9, 4, dominant)},
        {"seven completed per element", windows(10, 7, dominant)},
        {"dropped entries", windows(8, 3,
                                    [](int e, int i, int j) {
                                        const int h = spread(e, i, j);
                                        return i != j && h % 3 == 0 ? (h % 2 ? 1e-31 : -3e-30) : dominant(e, i, j);
                                    })},
        {"products below the smallest normal", windows(8, 3,
                                                       [](int e, int i, int j) {
                                                           const int h = spread(e, i, j);
                                                           return i != j && h % 4 == 0 ? (h % 2 ? 2e-20 : -3e-21)
                                                                                       : dominant(e, i, j);
                                                       })},
        {"rows apart: two blocks in each element",
         windows(8, 4, [](int e, int i, int j) { return (i % 2) != (j % 2) ? 0.0 : dominant(e, i, j); })},
        {"exact cancellations", windows(8, 3,
                                        [](int e, int i, int j) {
                                            if (i == j) return 4.0;
                                            return (spread(e, i, j) % 3) == 0 ? 0.0 : -1.0;
                                        })},
        {"equal diagonals after the first elimination",
         windows(6, 3, [](int, int i, int j) { return i == j ? 4.0 : -1.0; })},
        {"a second pivot too small to eliminate",
         windows(6, 3,
                 [](int e, int i, int j) {
                     // Equations 13 and 14, completed by element 5 with 15, sum to a block of ones
                     // alone: after one of them the other's pivot is 0 (and it waits to the end).
                     if (e == 3 && (i >= 3 || j >= 3)) return 0.0;
                     if (e == 4 && (i < 2 || j < 2)) return i < 2 && j < 2 ? 1.0 : 0.0;
                     return dominant(e, i, j);
                 })},
        {"negative zeros",
         windows(8, 3,
                 [](int e, int i, int j) { return i != j && spread(e, i, j) % 4 == 0 ? -0.0 : dominant(e, i, j); })},
        {"a NaN off the diagonal",
         windows(8, 3, [=](int e, int i, int j) { return e == 6 && i == 1 && j == 4 ? nan : dominant(e, i, j); })},
        {"a NaN on a diagonal",
         windows(8, 3, [=](int e, int i, int j) { return e == 6 && i == 6 && j == 6 ? nan : dominant(e, i, j); })},
        {"infinite entries", windows(8, 4,
                                     [=](int e, int i, int j) {
                                         if (e == 5 && i == 2 && j == 7) return inf;
                                         if (e == 9 && i == 6 && j == 1) return -inf;
                                         return dominant(e, i, j);
                                     })},
        {"an infinite entry beside masked rows", windows(8, 4,
                                                         [=](int e, int i, int j) {
                                                             if ((i % 2) != (j % 2)) return 0.0;
                                                             return e == 5 && i == 0 && j == 2 ? inf
                                                                                               : dominant(e, i, j);
                                                         })},
        {"results flushed to signed zeros",
         windows(8, 3,
                 [](int e, int i, int j) {
                     // Products near the smallest normal, differences of them flushed to +0 or -0.
                     const int h = spread(e, i, j);
                     if (i == j || h % 5 == 0) return dominant(e, i, j);
                     const double m = 1.0 + (h % 4) * 0.37;
                     return h % 3 == 0 ? -4e-19 * m : (h % 3 == 1 ? 3e-38 * m : -2e-38 * m);
                 }),
         0, true},
        {"a -0 in a masked row",
         [] {
             // Element A holds equations 1..5 and completes 1, 4, 5: the first elimination leaves
             // entry (3, 2) as a difference of normals flushed to -0; row 3 is masked for the
             // second (4), whose pivot-row entry in column 2 is negative. Element B completes 2
             // (stored with that -0 in its column, B's own entry -0 keeping it) and 3.
             System s;
             s.nodes = 5;
             s.nbc = {0, 1, 2, 3, 4, 5};
             s.elem_nodes = {{1, 2, 3, 4, 5}, {2, 3}};
             std::vector<double> a(25, 0.0);
             auto set = [&](int i, int j, double v) {
                 a[std::size_t((i - 1) * 5 + (j - 1))] = v;
                 a[std::size_t((j - 1) * 5 + (i - 1))] = v;
             };
             set(1, 1, 8.0), set(2, 2, 2.5), set(3, 3, 2.0), set(4, 4, 4.0), set(5, 5, 3.0);
             set(1, 2, 8e-19), set(1, 3, 2e-19), set(2, 3, 1.5e-38), set(2, 4, -1.0), set(4, 5, -1.0);
             s.elem_mat = {a, {1.0, -0.0, -0.0, 0.5}};
             return s;
         },
         0, true},
        {"a compaction inside a group",
         [] {
             // A places 1..20; B completes 2..19 (18 holes) and places 21, 22; C completes 1, 20,
             // 21 and 22: the second of these makes the 20th hole, so the front is compacted
             // after the third and before the fourth.
             System s;
             s.nodes = 22;
             s.nbc.assign(23, 0);
             for (int q = 1; q <= 22; ++q) s.nbc[std::size_t(q)] = q;
             std::vector<int> a, b;
             for (int q = 1; q <= 20; ++q) a.push_back(q);
             for (int q = 2; q <= 19; ++q) b.push_back(q);
             b.push_back(21);
             b.push_back(22);
             s.elem_nodes = {a, b, {1, 20, 21, 22}};
             for (std::size_t e = 0; e < s.elem_nodes.size(); ++e) {
                 const int ncn = int(s.elem_nodes[e].size());
                 std::vector<double> m(std::size_t(ncn * ncn));
                 for (int i = 0; i < ncn; ++i)
                     for (int j = 0; j < ncn; ++j) m[std::size_t(i * ncn + j)] = dominant(int(e), i, j);
                 s.elem_mat.push_back(m);
             }
             return s;
         }},
        {"a full buffer block inside a group", windows(12, 4, dominant), int32_t(MFRNT) + 200},
    };
    for (const Case& c : cases) {
        System s = c.make();
        add_element_rhs(s, 3);
        auto run = [&](bool reference) {
            STORED_FACTOR.forget();
            std::optional<tuned::Reference> guard;
            if (reference) guard.emplace();
            BLKFRN.EQ.fill(0.0f);
            BLKFRN.LHED.fill(0);
            BLKFRN.ROWP.fill(3.0f);
            BLKFRN.COLP.fill(3.0f);
            BLKELM.QR.fill(0.0f);
            listing();
            load(s, 3);
            for (int k = 1; k <= 3; ++k)
                for (int q = 1; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = float((q * 5 + k) % 9) * 0.25f - 1.0f;
            if (c.mbuf != 0) BLKBUF.MBUF = c.mbuf;
            int32_t mode = 1;
            const unsigned control = io::floating_point_control();
            if (c.flush) io::set_numerical_mode();
            const int status = stop_status([&] { solve_front(mode, element_hook); });
            io::set_floating_point_control(control);
            BLKBUF.MBUF = int32_t(MBUFSZ);
            FrontOutcome o = outcome(3, listing());
            o.counts.push_back(status);
            return o;
        };
        const FrontOutcome tuned_path = run(false);
        const FrontOutcome plain_path = run(true);
        EXPECT_TRUE(tuned_path.r1 == plain_path.r1) << c.name;
        EXPECT_TRUE(tuned_path.buffer == plain_path.buffer) << c.name;
        EXPECT_TRUE(tuned_path.front == plain_path.front) << c.name;
        EXPECT_EQ(tuned_path.counts, plain_path.counts) << c.name;
        EXPECT_EQ(tuned_path.listing, plain_path.listing) << c.name;
        EXPECT_GT(BLKBUF.NEQB, 0) << c.name;
    }
}

// In the debug builds a call that follows the whole record eliminates afresh and compares: a
// buffer that no longer holds what the recorded elements give ends the run there instead of
// serving as their factors.
TEST_F(FrontTest, FollowingAStoredFactorisationChecksItAfreshInDebugBuilds) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is compiled into the debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    System s = laplace_strip(12, 4);
    add_element_rhs(s, 2);
    int32_t mode = 1;
    STORED_FACTOR.forget();
    load(s, 2);
    solve_front(mode, element_hook);
    load(s, 2);
    solve_front(mode, element_hook);
    ASSERT_TRUE(STORED_FACTOR.last_reused());
    // One word of the stored pivot rows changed behind the record's back.
    BLKBUF.ROWB(3) = std::nextafter(BLKBUF.ROWB(3), 10.0f);
    load(s, 2);
    EXPECT_DEATH(solve_front(mode, element_hook), "fresh elimination");
#endif
}

// A chain of two-node elements: element i joins equations i and i+1, so each element makes
// one new equation and completes one. The hole left by each elimination is taken by the next
// element's new equation: the front never grows past two positions and the pivot alternates.
TEST_F(FrontTest, HolesAreReusedByNewEquations) {
    System s;
    const int ne = 6;
    s.nodes = ne + 1;
    s.nbc.assign(std::size_t(s.nodes + 1), 0);
    for (int n = 1; n <= s.nodes; ++n) s.nbc[std::size_t(n)] = n;
    for (int e = 1; e <= ne; ++e) {
        s.elem_nodes.push_back({e, e + 1});
        s.elem_mat.push_back({2.0, -1.0, -1.0, e == ne ? 20.0 : 2.0 + 0.5 * e});
    }
    add_element_rhs(s, 1);
    load(s, 1);
    int32_t mode = 1;
    solve_front(mode, element_hook);
    ASSERT_EQ(BLKBUF.NEQB, 7);
    std::vector<int> widths, pivots;
    for (int m = 1; m <= 7; ++m) {
        widths.push_back(BLKBUF.LCOLB(m));
        pivots.push_back(BLKBUF.LPIVB(m));
    }
    EXPECT_EQ(widths, (std::vector<int>{2, 2, 2, 2, 2, 2, 2}));
    // The last element completes both of its equations; the larger diagonal goes first.
    EXPECT_EQ(pivots, (std::vector<int>{1, 2, 1, 2, 1, 1, 2}));
    const Dense d = assemble(s, 1, {});
    const std::vector<double> x = solve_dense(d, 0);
    for (int q = 1; q <= 7; ++q) EXPECT_NEAR(BLKSOL.R1(q, 1), x[std::size_t(q - 1)], 1e-6);
}

// Element A places equations 1..20; B places 21 and 22 at positions 21 and 22 (its own
// eliminations of 2..19 come after its placement) and completes 2..19; C completes 1, 20 and
// 21: its third elimination finds 20 holes and compacts, moving 22 from position 22 to 1;
// D then places 23 at position 2 and completes both.
TEST_F(FrontTest, TwentyFirstHoleCompactsTheFront) {
    System s;
    s.nodes = 23;
    s.nbc.assign(24, 0);
    for (int n = 1; n <= 23; ++n) s.nbc[std::size_t(n)] = n;
    auto diag_matrix = [](int ncn, double base) {
        std::vector<double> m(std::size_t(ncn * ncn), 0.0);
        for (int i = 0; i < ncn; ++i) {
            m[std::size_t(i * ncn + i)] = base + 0.01 * i;
            if (i + 1 < ncn) {
                m[std::size_t(i * ncn + i + 1)] = -0.3;
                m[std::size_t((i + 1) * ncn + i)] = -0.3;
            }
        }
        return m;
    };
    std::vector<int> a, b;
    for (int n = 1; n <= 20; ++n) a.push_back(n);
    for (int n = 2; n <= 19; ++n) b.push_back(n);
    b.push_back(21);
    b.push_back(22);
    s.elem_nodes = {a, b, {1, 20, 21}, {22, 23}};
    s.elem_mat = {diag_matrix(20, 2.0), diag_matrix(20, 2.0), diag_matrix(3, 3.0), {1.0, -0.3, -0.3, 9.0}};
    add_element_rhs(s, 1);
    load(s, 1);
    int32_t mode = 1;
    solve_front(mode, element_hook);
    ASSERT_EQ(BLKBUF.NEQB, 23);
    // Eliminations 1..18 (element B) at width 22, 19..21 (element C) at width 22, then 22
    // and 23 after the compaction at width 2.
    for (int m = 1; m <= 21; ++m) EXPECT_EQ(BLKBUF.LCOLB(m), 22) << m;
    EXPECT_EQ(BLKBUF.LCOLB(22), 2);
    EXPECT_EQ(BLKBUF.LCOLB(23), 2);
    // Element D: equation 22 (moved to position 1) and 23 (position 2); 23 has the larger diagonal.
    EXPECT_EQ(BLKBUF.LPIVB(22), 2);
    EXPECT_EQ(BLKBUF.LPIVB(23), 1);
    EXPECT_EQ(BLKBUF.HDRB(21 * 22 + 1), -22);
    EXPECT_EQ(BLKBUF.HDRB(21 * 22 + 2), -23);
    const Dense d = assemble(s, 1, {});
    const std::vector<double> x = solve_dense(d, 0);
    for (int q = 1; q <= 23; ++q) EXPECT_NEAR(BLKSOL.R1(q, 1), x[std::size_t(q - 1)], 1e-5) << q;
}

TEST_F(FrontTest, NodesSharingAnEquationAddIntoOnePosition) {
    // Nodes 5 and 8 carry one equation (as the nodes of a vertical line do): their rows and
    // columns of each element matrix add into the same front position.
    System s = laplace_strip(2, 2);
    s.nbc[8] = s.nbc[5];
    int q = 0;
    std::vector<int> renum(s.nbc.size(), 0);
    for (std::size_t n = 1; n < s.nbc.size(); ++n)
        if (s.nbc[n] != 0 && renum[std::size_t(s.nbc[n])] == 0) renum[std::size_t(s.nbc[n])] = ++q;
    for (std::size_t n = 1; n < s.nbc.size(); ++n) s.nbc[n] = s.nbc[n] == 0 ? 0 : renum[std::size_t(s.nbc[n])];
    add_element_rhs(s, 2);
    load(s, 2);
    int32_t mode = 1;
    solve_front(mode, element_hook);
    EXPECT_EQ(BLKBUF.NEQB, q);
    const Dense d = assemble(s, 2, {});
    for (int k = 1; k <= 2; ++k) {
        const std::vector<double> x = solve_dense(d, k - 1);
        for (int e = 1; e <= q; ++e) EXPECT_NEAR(BLKSOL.R1(e, k), x[std::size_t(e - 1)], 1e-5) << e;
    }
}

TEST_F(FrontTest, EqualPivotMagnitudesEliminateTheHigherPositionFirst) {
    System s;
    s.nodes = 2;
    s.nbc = {0, 1, 2};
    s.elem_nodes = {{1, 2}};
    s.elem_mat = {{-3.0, 1.0, 1.0, 3.0}};
    load(s, 1);
    BLKSOL.R1(1, 1) = 1.0f;
    BLKSOL.R1(2, 1) = 2.0f;
    int32_t mode = 1;
    solve_front(mode, element_hook);
    EXPECT_EQ(BLKBUF.LPIVB(1), 2);
    EXPECT_EQ(BLKBUF.PIVB(1), 3.0f);
    // -3x + y = 1, x + 3y = 2
    EXPECT_NEAR(BLKSOL.R1(1, 1), -0.1f, 1e-6);
    EXPECT_NEAR(BLKSOL.R1(2, 1), 0.7f, 1e-6);
}

TEST_F(FrontTest, ElementWithoutNodesStillCompletesItsEquations) {
    // Equation 3's last element is the third one, which reports no nodes: the equation must
    // be taken as fully summed there all the same.
    System s;
    s.nodes = 3;
    s.nbc = {0, 1, 2, 3};
    s.elem_nodes = {{1, 2}, {2, 3}, {3}};
    s.elem_mat = {{2.0, -1.0, -1.0, 2.0}, {2.0, -1.0, -1.0, 2.0}, {0.0}};
    s.ncn_override_elem = 3;
    load(s, 1);
    BLKSOL.R1(3, 1) = 1.0f;
    int32_t mode = 1;
    solve_front(mode, element_hook);
    EXPECT_EQ(BLKBUF.NEQB, 3);
    // 2a - b = 0, -a + 4b - c = 0, -b + 2c = 1
    EXPECT_NEAR(BLKSOL.R1(1, 1), 1.0f / 12.0f, 1e-6);
    EXPECT_NEAR(BLKSOL.R1(2, 1), 1.0f / 6.0f, 1e-6);
    EXPECT_NEAR(BLKSOL.R1(3, 1), 7.0f / 12.0f, 1e-6);
}

TEST_F(FrontTest, UnsatisfiedEliminationStopsWithItsReport) {
    struct Case {
        const char* name;
        std::function<void(System&)> make;
    };
    const std::vector<Case> cases = {
        {"small pivot",
         [](System& s) {
             s.elem_mat[1] = {2.0, 0.0, 0.0, 1.0e-9};
         }},
        {"element order ends early",
         [](System& s) {
             s.order = {1, 0, 2};
         }},
        {"equation no element uses",
         [](System& s) {
             s.nodes = 4;
             s.nbc.push_back(4);
         }},
    };
    for (const Case& c : cases) {
        System s;
        s.nodes = 3;
        s.nbc = {0, 1, 2, 3};
        s.elem_nodes = {{1, 2}, {2, 3}};
        s.elem_mat = {{2.0, -1.0, -1.0, 2.0}, {2.0, -1.0, -1.0, 2.0}};
        c.make(s);
        load(s, 1);
        console.str("");
        int32_t mode = 1;
        EXPECT_EQ(stop_status([&] { solve_front(mode, element_hook); }), 7802) << c.name;
        EXPECT_NE(console.str().find("STOP in FRONT - Unsatisfied elimination error"), std::string::npos) << c.name;
        const std::string text = listing();
        EXPECT_NE(text.find("  UNSATISFIED ELIMINATION ERROR STOP\r\n   LCOL ="), std::string::npos) << c.name;
        EXPECT_NE(text.find("  CONTENTS OF LHED ARE\r\n"), std::string::npos) << c.name;
        EXPECT_NE(text.find("  NBC ARRAY IS \r\n       1       1\r\n"), std::string::npos) << c.name;
        EXPECT_FALSE(STORED_FACTOR.owner().valid);
    }
}

TEST_F(FrontTest, SmallPivotWaitsAndIsListedInTheFront) {
    // Equation 2 completes in element 1 with a tiny diagonal: it stays in the front; nothing
    // later changes it, so the report lists it (fully summed, negative).
    System s;
    s.nodes = 3;
    s.nbc = {0, 1, 2, 3};
    s.elem_nodes = {{1, 2}, {1, 3}};
    s.elem_mat = {{2.0, 0.0, 0.0, 1.0e-9}, {2.0, -1.0, -1.0, 2.0}};
    load(s, 1);
    int32_t mode = 1;
    EXPECT_EQ(stop_status([&] { solve_front(mode, element_hook); }), 7802);
    const std::string text = listing();
    EXPECT_NE(text.find("  CONTENTS OF LHED ARE\r\n       0      -2       0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   LCOL =    3 ISHRK =    2\r\n"), std::string::npos) << text;
}

TEST_F(FrontTest, FrontWiderThan350Stops7801) {
    // 18 elements of 20 new equations each, all completed only by a last element.
    System s;
    s.nodes = 360;
    s.nbc.assign(361, 0);
    for (int n = 1; n <= 360; ++n) s.nbc[std::size_t(n)] = n;
    for (int e = 0; e < 18; ++e) {
        std::vector<int> nodes;
        for (int j = 1; j <= 20; ++j) nodes.push_back(e * 20 + j);
        s.elem_nodes.push_back(nodes);
        std::vector<double> m(400, 0.0);
        for (int j = 0; j < 20; ++j) m[std::size_t(j * 21)] = 1.0;
        s.elem_mat.push_back(m);
    }
    std::vector<int> last;
    for (int n = 1; n <= 360; n += 20) last.push_back(n);
    s.elem_nodes.push_back(last);
    s.elem_mat.push_back(std::vector<double>(last.size() * last.size(), 0.0));
    load(s, 1);
    for (int q = 1; q <= 360; ++q) BLKSOL.LASTEL(q) = 19;
    int32_t mode = 1;
    EXPECT_EQ(stop_status([&] { solve_front(mode, element_hook); }), 7801);
    EXPECT_NE(
        console.str().find("\n NERROR =    2\n\nNMAX IS NOT SUFFICIENTLY LARGE TO PERMIT ASSEMBLY OF THE NEXT ELEMENT\n"
                           "  INCREASE NMAX OR LOOK FOR ERROR IN ELEMENT ELIMINATION ORDER\n\n\n"
                           "          ..STOP AT ELEMENT        18\n STOP in FRONT \n"),
        std::string::npos)
        << console.str();
}

// A chain of 20-node elements sharing one equation with the next: 19 new equations each.
System long_chain(int neq) {
    System s;
    s.nodes = neq;
    s.nbc.assign(std::size_t(neq + 1), 0);
    for (int n = 1; n <= neq; ++n) s.nbc[std::size_t(n)] = n;
    std::vector<double> m(400, 0.0);
    for (int j = 0; j < 20; ++j) m[std::size_t(j * 21)] = 2.0;
    for (int first = 1; first < neq; first += 19) {
        std::vector<int> nodes;
        for (int j = 0; j < 20 && first + j <= neq; ++j) nodes.push_back(first + j);
        const int ncn = int(nodes.size());
        std::vector<double> mm(std::size_t(ncn * ncn), 0.0);
        for (int j = 0; j < ncn; ++j) mm[std::size_t(j * ncn + j)] = 2.0;
        s.elem_nodes.push_back(nodes);
        s.elem_mat.push_back(mm);
    }
    return s;
}

TEST_F(FrontTest, BufferCapacityAndSaveRequestsStop8140) {
    struct Case {
        const char* name;
        int neq;
        std::function<void()> setup;
        int32_t mode;
    };
    const std::vector<Case> cases = {
        {"100000 equations", 100000, [] {}, 1},
        {"buffer words", 2000, [] { BLKBUF.MBUF = int32_t(MFRNT) + 600; }, 1},
        {"save request", 50, [] { BLKSAV.ISAV(1) = 1; }, 1},
        {"rewrite of a saved step", 50, [] { BLKSAV.IRESL(1) = -1; }, 3},
    };
    for (const Case& c : cases) {
        System s = long_chain(c.neq);
        load(s, 1);
        BLKBUF.MBUF = 12400000;
        BLKSAV.ISAV(1) = -1;
        BLKSAV.IRESL(1) = 0;
        c.setup();
        console.str("");
        int32_t mode = c.mode;
        EXPECT_EQ(stop_status([&] { solve_front(mode, element_hook); }), 8140) << c.name;
        EXPECT_EQ(console.str(), " STOP in  XWRT - increase buffer size\n") << c.name;
        EXPECT_FALSE(STORED_FACTOR.owner().valid) << c.name;
    }
    // The words used stop the run as soon as they reach the capacity less one front.
    System s = long_chain(2000);
    load(s, 1);
    BLKBUF.MBUF = int32_t(MFRNT) + 600;
    int32_t mode = 1;
    stop_status([&] { solve_front(mode, element_hook); });
    EXPECT_GE(BLKBUF.IPT, 600);
    EXPECT_LT(BLKBUF.IPT - BLKBUF.LCOLB(BLKBUF.NEQB), 600);
}

TEST_F(FrontTest, ResolutionRefusesFactorsThatAreNotThisPassesOrStep) {
    System s = laplace_strip(4, 2);
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    int32_t one = 1, two = 2;
    const std::vector<Case> cases = {
        {"no factorisation", [] {}},
        {"another pass",
         [&] {
             BLKCON.NPS = 2;
             solve_front(one, element_hook);
             BLKCON.NPS = 1;
         }},
        {"another step",
         [&] {
             solve_front(one, element_hook);
             BLKSAV.IRESL(1) = 2;
         }},
        {"block record differs",
         [&] {
             solve_front(one, element_hook);
             BLKSAV.NRECL(1, 1) = 7;
         }},
        {"equation count changed",
         [&] {
             solve_front(one, element_hook);
             BLK1.NSZF -= 1;
         }},
    };
    for (const Case& c : cases) {
        load(s, 1);
        STORED_FACTOR.forget();
        BLKSAV.IRESL(1) = 1;
        BLKSAV.IRESL(2) = 0;
        c.before();
        if (std::string(c.name) != "another step") BLKSAV.IRESL(1) = 1;
        console.str("");
        EXPECT_EQ(stop_status([&] { solve_resol(two, element_hook); }), 8130) << c.name;
        EXPECT_EQ(console.str(), " STOP in  XRED - increase buffer size\n") << c.name;
        BLKSAV.NRECL(1, 1) = 1;
    }
}

TEST_F(FrontTest, StepsBeyondTheSavedStepTableStillSolveAndResolve) {
    System s = laplace_strip(5, 3);
    add_element_rhs(s, 1);
    load(s, 1);
    BLK1.ICYC = 30000;
    int32_t one = 1, two = 2;
    solve_front(one, element_hook);
    const std::vector<float> x = r1_column(1);
    BLKSAV.IRESL(1) = 30000;
    clear_r1(BLK1.NSZF);
    solve_resol(two, element_hook);
    const std::vector<float> y = r1_column(1);
    for (std::size_t q = 0; q < x.size(); ++q) EXPECT_NEAR(y[q], x[q], 1e-5);
}

TEST_F(FrontTest, ResolutionReportsMissingElementOrderEntries) {
    System s = laplace_strip(3, 1);
    load(s, 1);
    int32_t one = 1, two = 2;
    solve_front(one, element_hook);
    BLKSAV.IRESL(1) = 1;
    BLKNOD.ELORD(1) = 0;  // not an end of the loop for the re-solution
    BLKNOD.ELORD(2) = 0;
    g_calls = 0;
    console.str("");
    solve_resol(two, element_hook);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(console.str(), " nell=           1 n=           0\n nell=           2 n=           0\n");
}

}  // namespace
