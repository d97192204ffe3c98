#include "model/control/contchk.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkccl.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"

namespace model {

namespace {

// Corners a completed line can hold: corner, mid-side, corner, ... in MCCLN positions.
constexpr int32_t MAX_CORNERS = int32_t(MCCLN + 1) / 2;

[[noreturn]] void too_many_corners(int32_t line, int32_t corners) {
    const std::string source = "CONTINUITY LINE " + std::to_string(line);
    const std::string what = "CORNERS (AT MOST " + std::to_string(MAX_CORNERS) + ")";
    range_stop({"CONTCHK", source}, what, corners);
}

void no_midside_warning(int32_t line, int32_t a, int32_t b) {
    static const io::Format msg("' WARNING -- CONTINUITY LINE', I4, ': NO ELEMENT SIDE JOINS NODES', I7, ' AND', I7");
    for (int ch : {int(BLK1.LOUT), io::CONSOLE_OUT}) io::write(ch, msg, {line, a, b});
}

// The mid-side node of the first active element with a side from node a to node b (either
// direction); 0 when none has one.
int32_t midside_node(int32_t a, int32_t b) {
    const Blknod& d = BLKNOD;
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (d.IMAT(e) <= 0) continue;
        int32_t c = d.NCORN(e);
        if (c == 9) c = 8;
        if (c < 1 || c > int32_t(MEU)) continue;
        for (int32_t r = 0; r <= (c + 1) / 2 - 1; ++r) {
            const int32_t s = 2 * r + 1;
            int32_t p = (s + 2) % c;
            if (p == 0) p = 3;
            const int32_t ns = d.NOP(e, s), np = d.NOP(e, p);
            if ((ns == a && np == b) || (ns == b && np == a)) return d.NOP(e, s + 1);
        }
    }
    return 0;
}

void complete_line(int32_t L) {
    const int32_t n = BLKCCL.LMT(L);
    if (n > MAX_CORNERS) too_many_corners(L, n);
    std::array<int32_t, MCCLN> corner{};
    for (int32_t i = 1; i <= n; ++i) corner[std::size_t(i - 1)] = BLKCCL.LINE(L, i);
    BLKCCL.LMT(L) = 2 * n - 1;
    for (int32_t i = 1; i <= n - 1; ++i) {
        const int32_t k = 2 * i - 1;
        const int32_t a = corner[std::size_t(i - 1)], b = corner[std::size_t(i)];
        BLKCCL.LINE(L, k) = a;
        BLKCCL.LINE(L, k + 2) = b;
        const int32_t m = midside_node(a, b);
        if (m == 0) no_midside_warning(L, a, b);
        BLKCCL.LINE(L, k + 1) = m;
    }
}

float u(int32_t n) { return BLKNOD.VEL(1, n); }
float v(int32_t n) { return BLKNOD.VEL(2, n); }
float z(int32_t n) { return float(BLKXYZ.CORD(n, 3)); }

// 1 / the reference depth at node n (the levels of a layered node are laid out for the
// reference elevation); a node whose bed lies at the reference elevation has no reference
// depth, and its layers count nothing.
float per_reference_depth(int32_t n) {
    const float reference = BLK1.ELEV - BLKNOD.AO(n);
    return reference != 0.0f ? 1.0f / reference : 0.0f;
}

// Scale from the reference depth to the actual depth at node n.
float depth_scale(int32_t n) { return BLKNOD.DEP(n) * per_reference_depth(n); }

// Flow through the section of a single-node line (X; its Y is 0).
float node_section(int32_t n) {
    const Blknod& d = BLKNOD;
    const float h = d.DEP(n);
    if (d.NDEP(n) < 2) {
        // One-dimensional channel node with a trapezoidal section.
        return h / 2.0f * (2.0f * d.WIDTH(n) + (d.SS1(n) + d.SS2(n)) * h) * std::sqrt(u(n) * u(n) + v(n) * v(n));
    }
    const float ca = std::cos(d.ALFA(n)), sa = std::sin(d.ALFA(n));
    const auto along = [ca, sa](int32_t j) { return u(j) * ca + v(j) * sa; };
    const float per_depth = per_reference_depth(n);
    float x = 0.0f;
    for (int32_t i = 0; i <= (d.NDEP(n) - 1) / 2 - 1; ++i) {
        const int32_t t = i == 0 ? n : d.NBELOW(n) + 2 * i;
        const int32_t m = d.NBELOW(n) + 2 * i + 1;
        const int32_t b = d.NBELOW(n) + 2 * i + 2;
        x += d.WIDTH(n) * h * (z(t) - z(b)) * per_depth * (along(t) + along(b) + 4.0f * along(m)) / 6.0f;
    }
    return x;
}

// The three nodes of layer i below a corner of a layered side.
struct Column {
    int32_t top, mid, bottom;
};
Column corner_layer(int32_t n, int32_t i) {
    const int32_t base = BLKNOD.NBELOW(n);
    return {i == 0 ? n : base + 2 * i, base + 2 * i + 1, base + 2 * i + 2};
}

// The vertical face below the side a-m-b, cut into layers: eight-node quadrilaterals where
// both corner lines have the layer, closed by one six-node triangle where only one has it.
void layered_side(int32_t a, int32_t m, int32_t b, float dx, float dy, float& X, float& Y) {
    const Blknod& d = BLKNOD;
    const int32_t na = d.NDEP(a), nb = d.NDEP(b);
    const int32_t K = std::max(na, nb) - 2;
    if (K <= 0) return;
    const float sa = depth_scale(a), sb = depth_scale(b);
    const auto has_layer = [](int32_t levels, int32_t i) { return levels - 2 * i > 1; };
    const auto mid_top = [m](int32_t i) { return i == 0 ? m : BLKNOD.NBELOW(m) + i; };
    const auto mid_bottom = [m](int32_t i) { return BLKNOD.NBELOW(m) + i + 1; };
    const auto add = [&](float t, auto integrand) {
        X += dy * t * integrand(u);
        Y += dx * t * integrand(v);
    };
    const auto quad = [&](int32_t i) {
        const Column A = corner_layer(a, i), B = corner_layer(b, i);
        const int32_t M0 = mid_top(i), M2 = mid_bottom(i);
        const float t = (sa * (z(A.top) - z(A.bottom)) + sb * (z(B.top) - z(B.bottom))) / 2.0f;
        add(t, [&](float (*q)(int32_t)) {
            return (q(A.mid) + q(B.mid) + q(M0) + q(M2)) / 3.0f -
                   (q(A.top) + q(A.bottom) + q(B.top) + q(B.bottom)) / 12.0f;
        });
    };
    const auto triangle = [&](int32_t corner, float scale, int32_t i) {
        const Column C = corner_layer(corner, i);
        const int32_t M0 = mid_top(i), M2 = mid_bottom(i);
        const float t = scale * (z(C.top) - z(C.bottom)) / 2.0f;
        add(t, [&](float (*q)(int32_t)) { return (q(C.mid) + q(M0) + q(M2)) / 3.0f; });
    };

    if (nb <= 1) {
        triangle(a, sa, 0);
        return;
    }
    for (int32_t i = 0;;) {
        if (!has_layer(na, i)) {
            triangle(b, sb, i);
            return;
        }
        quad(i);
        ++i;
        if (2 * i + 1 > K) return;
        if (!has_layer(nb, i)) {
            triangle(a, sa, i);
            return;
        }
    }
}

// X and Y flows of line L along its sides (Simpson's rule over each side).
void line_flows(int32_t L, float& X, float& Y) {
    const Blknod& d = BLKNOD;
    for (int32_t k = 1; k <= BLKCCL.LMT(L) - 2; k += 2) {
        const int32_t a = BLKCCL.LINE(L, k), m = BLKCCL.LINE(L, k + 1), b = BLKCCL.LINE(L, k + 2);
        if (m == 0) continue;  // no element joins the corners: the side has no mid-side node
        const float dx = float(BLKXYZ.CORD(b, 1) - BLKXYZ.CORD(a, 1));
        const float dy = float(BLKXYZ.CORD(b, 2) - BLKXYZ.CORD(a, 2));
        if (d.NDEP(m) >= 2) {
            layered_side(a, m, b, dx, dy, X, Y);
            continue;
        }
        const float ha = d.DEP(a), hb = d.DEP(b);
        if (ha <= BLKLOD.DSET || hb <= BLKLOD.DSET) continue;  // a dry end
        const float hm = (ha + hb) / 2.0f;
        X += dy * (u(a) * ha + u(b) * hb + 4.0f * u(m) * hm) / 6.0f;
        Y += dx * (v(a) * ha + v(b) * hb + 4.0f * v(m) * hm) / 6.0f;
    }
}

void flow_table(int32_t ncl) {
    static const io::Format head(
        "//, 10X, 'CONTINUITY CHECKS', //, 10X, 'LINE          TOTAL         X FLOW         Y FLOW   PERCENT'");
    static const io::Format row("10X, I4, 1P, 3E15.3, 0P, F10.1");
    io::write(BLK1.LOUT, head);
    float reference = 0.0f;
    for (int32_t L = 1; L <= ncl; ++L) {
        float X = 0.0f, Y = 0.0f;
        if (BLKCCL.LMT(L) == 1) X = node_section(BLKCCL.LINE(L, 1));
        else line_flows(L, X, Y);
        const float total = X - Y;
        if (L == 1) reference = total;
        if (std::fabs(reference) < 0.0001f) reference = 1.0f;
        const float percent = 100.0f * total / reference;
        io::write(BLK1.LOUT, row, {L, total, X, Y, percent});
    }
}

}  // namespace

void CONTCHK() {
    if (BLK1.NCL < 1) return;
    const int32_t ncl = std::min<int32_t>(BLK1.NCL, int32_t(MCCL));
    for (int32_t L = 1; L <= ncl; ++L) complete_line(L);
    flow_table(ncl);
}

}  // namespace model
