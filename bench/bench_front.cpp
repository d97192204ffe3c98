// Frontal solver on a station-weights sized grid: a channel of 286 x 70 cells, each split into
// two six-node triangles (80,793 nodes, 40,040 elements, a front of about 145 equations),
// 99 held nodes, five right-hand sides. Element matrices come from a fixed P2 Laplace
// stiffness so that the solver's own work is measured (element assembly into the front
// included). The label reports a checksum of the solution bits, for comparing builds.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/front.hpp"
#include "model/solver/resol.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/solve.hpp"
#include "model/solver/storedfactor.hpp"

namespace {

using namespace model;

constexpr int NX = 286, NY = 70;  // cells along and across the channel
constexpr int COLS = 2 * NX + 1, ROWS = 2 * NY + 1;
constexpr int NQG = 5;

double stiff[2][6][6];  // lower and upper triangle of a unit cell

// P2 Laplace stiffness of the triangle with vertices p[0..2] (nodes: corner, mid, corner, mid,
// corner, mid), by the three-point mid-side rule (exact for the quadratic integrand).
void p2_stiffness(const double p[3][2], double k[6][6]) {
    const double x1 = p[0][0], y1 = p[0][1], x2 = p[1][0], y2 = p[1][1], x3 = p[2][0], y3 = p[2][1];
    const double det = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    const double area = det / 2.0;
    // gradients of the barycentric coordinates
    const double gl[3][2] = {
        {(y2 - y3) / det, (x3 - x2) / det}, {(y3 - y1) / det, (x1 - x3) / det}, {(y1 - y2) / det, (x2 - x1) / det}};
    const double pts[3][3] = {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) k[i][j] = 0.0;
    for (const auto& l : pts) {
        double g[6][2];
        // corners 0, 2, 4 are vertices 0, 1, 2; mids 1 (0-1), 3 (1-2), 5 (2-0)
        for (int d = 0; d < 2; ++d) {
            g[0][d] = (4.0 * l[0] - 1.0) * gl[0][d];
            g[2][d] = (4.0 * l[1] - 1.0) * gl[1][d];
            g[4][d] = (4.0 * l[2] - 1.0) * gl[2][d];
            g[1][d] = 4.0 * (l[0] * gl[1][d] + l[1] * gl[0][d]);
            g[3][d] = 4.0 * (l[1] * gl[2][d] + l[2] * gl[1][d]);
            g[5][d] = 4.0 * (l[2] * gl[0][d] + l[0] * gl[2][d]);
        }
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) k[i][j] += area / 3.0 * (g[i][0] * g[j][0] + g[i][1] * g[j][1]);
    }
}

int node_at(int i, int j) { return i * ROWS + j + 1; }

void element_hook(int32_t& N, int32_t& MODE) {
    BLK1.NCN = 6;
    const int t = (N - 1) % 2;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) BLKEST.ESTIFM(i, j) = MODE == 2 ? 0.0f : float(stiff[t][i - 1][j - 1]);
    for (int k = 1; k <= BLKCON.NQG; ++k)
        for (int i = 1; i <= 6; ++i) {
            const int32_t e = BLKNOD.NBC(BLKNOD.NOP(N, i));
            if (e > 0) BLKSOL.R1(e, k) += 0.001f * float(k);
        }
}

void build_grid() {
    static bool done = false;
    if (done) return;
    done = true;
    const double lower[3][2] = {{0, 0}, {1, 0}, {1, 1}};
    const double upper[3][2] = {{0, 0}, {1, 1}, {0, 1}};
    p2_stiffness(lower, stiff[0]);
    p2_stiffness(upper, stiff[1]);
    const int np = COLS * ROWS;
    BLK1.NP = np;
    int e = 0;
    for (int ci = 0; ci < NX; ++ci)
        for (int cj = 0; cj < NY; ++cj) {
            const int i = 2 * ci, j = 2 * cj;
            const int lo[6] = {node_at(i, j),         node_at(i + 1, j),     node_at(i + 2, j),
                               node_at(i + 2, j + 1), node_at(i + 2, j + 2), node_at(i + 1, j + 1)};
            const int up[6] = {node_at(i, j),         node_at(i + 1, j + 1), node_at(i + 2, j + 2),
                               node_at(i + 1, j + 2), node_at(i, j + 2),     node_at(i, j + 1)};
            for (const int* nodes : {lo, up}) {
                ++e;
                BLKNOD.IMAT(e) = 1;
                BLKNOD.NETYP(e) = 10;
                for (int k = 0; k < 6; ++k) BLKNOD.NOP(e, k + 1) = nodes[k];
                BLKNOD.ELORD(e) = e;
            }
        }
    BLK1.NE = e;
    // 99 held stations spread along the channel's centre line.
    for (int n = 1; n <= np; ++n) BLKNOD.NBC(n) = 1;
    for (int s = 0; s < 99; ++s) BLKNOD.NBC(node_at(1 + s * (COLS - 2) / 99, NY)) = 0;
    int32_t q = 0;
    for (int n = 1; n <= np; ++n)
        if (BLKNOD.NBC(n) != 0) BLKNOD.NBC(n) = ++q;
    BLK1.NSZF = q;
    for (int32_t k = 1; k <= q; ++k) BLKSOL.LASTEL(k) = 0;
    for (int i = e; i >= 1; --i)
        for (int k = 1; k <= 6; ++k) {
            const int32_t eq = BLKNOD.NBC(BLKNOD.NOP(i, k));
            if (eq > 0 && BLKSOL.LASTEL(eq) == 0) BLKSOL.LASTEL(eq) = i;
        }
    const std::string dir = std::filesystem::temp_directory_path().string();
    io::open(3, dir + "/bench_front_listing.txt", io::Status::Unknown, io::Form::Text);
    io::open(ECHO_CHANNEL, dir + "/bench_front_echo.txt", io::Status::Unknown, io::Form::Text);
    BLK1.LOUT = 3;
    BLK1.ICYC = 1;
    BLK1.IBUFU = 9;
    BLKBUF.MBUF = 12400000;
    BLKCON.NPS = 1;
    BLKCON.NQG = NQG;
    BLKSAV.ISAV(1) = -1;
    BLKSAV.ISAVA(1) = 1;
    BLKSAV.IRESL(1) = 0;
}

void clear_r1() {
    for (int k = 1; k <= NQG; ++k)
        for (int q = 0; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = 0.0f;
}

std::string checksum() {
    uint64_t h = 1469598103934665603ull;
    for (int k = 1; k <= NQG; ++k)
        for (int q = 1; q <= BLK1.NSZF; ++q) h = (h ^ std::bit_cast<uint32_t>(BLKSOL.R1(q, k))) * 1099511628211ull;
    char s[32];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h));
    return s;
}

// A full elimination at every call.
void BM_Front(benchmark::State& state) {
    build_grid();
    int32_t mode = 1;
    for (auto _ : state) {
        clear_r1();
        STORED_FACTOR.forget();
        solve_front(mode, element_hook);
    }
    state.SetLabel("R1 " + checksum());
}
BENCHMARK(BM_Front)->Unit(benchmark::kMillisecond);

// Calls that assemble the same elements again: the factorisation is reused, the right-hand
// sides are reduced with it (the label's checksum equals BM_Front's).
void BM_FrontReused(benchmark::State& state) {
    build_grid();
    STORED_FACTOR.forget();
    int32_t mode = 1;
    clear_r1();
    solve_front(mode, element_hook);
    for (auto _ : state) {
        clear_r1();
        solve_front(mode, element_hook);
    }
    state.SetLabel("R1 " + checksum() + (STORED_FACTOR.last_reused() ? " reused" : " not reused"));
}
BENCHMARK(BM_FrontReused)->Unit(benchmark::kMillisecond);

void BM_Resol(benchmark::State& state) {
    build_grid();
    int32_t one = 1, two = 2;
    clear_r1();
    solve_front(one, element_hook);
    BLKSAV.IRESL(1) = 1;
    for (auto _ : state) {
        clear_r1();
        solve_resol(two, element_hook);
    }
    state.SetLabel("R1 " + checksum());
    BLKSAV.IRESL(1) = 0;
}
BENCHMARK(BM_Resol)->Unit(benchmark::kMillisecond);

// The back-substitution on the row store alone, over the stored equations of one FRONT call,
// from the same right-hand sides each time (those of zero element terms, reduced; the label's
// checksum compares builds).
void BM_BackSubstitution(benchmark::State& state) {
    build_grid();
    STORED_FACTOR.forget();
    int32_t mode = 1;
    clear_r1();
    solve_front(mode, element_hook);
    auto& B = BLKBUF;
    int32_t words = 0;
    for (int32_t m = 1; m <= B.NEQB; ++m) words += B.LCOLB(m);
    // Right-hand sides reduced as the elimination reduces them.
    clear_r1();
    B.IPT = 0;
    for (int32_t m = 1; m <= B.NEQB; ++m) {
        reduce_rhs_with_stored(m, B.IPT, NQG);
        B.IPT += B.LCOLB(m);
    }
    const int32_t nszf = BLK1.NSZF;
    for (auto _ : state) {
        rowstore::load(nszf, NQG);
        B.IPT = words;
        rowstore::back_substitute(nszf, NQG);
    }
    rowstore::store(nszf, NQG);
    state.SetLabel("R1 " + checksum());
}
BENCHMARK(BM_BackSubstitution)->Unit(benchmark::kMillisecond);

}  // namespace
