#include "model/control/bndinfl.hpp"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"

namespace model {

namespace {

// Inflow through the edge from node a to node b: positive for flow into an element whose
// nodes are numbered counter-clockwise.
float edge_inflow(int32_t a, int32_t b, float u, float v) {
    const float dx = float(BLKXYZ.CORD(b, 1) - BLKXYZ.CORD(a, 1));
    const float dy = float(BLKXYZ.CORD(b, 2) - BLKXYZ.CORD(a, 2));
    return dx * v - dy * u;
}

// Whether the mid-side node g occurs exactly once among the mid-side entries of the active
// surface elements: then its side lies on the mesh boundary.
bool on_boundary(int32_t g) {
    int count = 0;
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        if (BLKNOD.IMAT(e) <= 0) continue;
        const int last = BLKNOD.NOPS(e, 7) != 0 ? 8 : 6;
        for (int slot = 2; slot <= last; slot += 2) {
            if (BLKNOD.NOP(e, slot) == g && ++count > 1) return false;
        }
    }
    return count == 1;
}

// Inflow of a one-dimensional element at its end i (1..3) seen from node m.
float channel_inflow(int32_t e, int i, int32_t m, float u, float v) {
    static const float XI[3] = {0.02f, 0.52f, 0.98f};
    const float xi = XI[i - 1];
    const float n1 = (2.0f * xi - 3.0f) * xi + 1.0f;
    const float n2 = 4.0f * xi * (1.0f - xi);
    const float n3 = xi * (2.0f * xi - 1.0f);
    double p[2];
    for (int k = 1; k <= 2; ++k) {
        p[k - 1] = n1 * BLKXYZ.CORD(BLKNOD.NOP(e, 1), k) + n2 * BLKXYZ.CORD(BLKNOD.NOP(e, 2), k) +
                   n3 * BLKXYZ.CORD(BLKNOD.NOP(e, 3), k);
    }
    double dx = p[0] - BLKXYZ.CORD(m, 1);
    double dy = p[1] - BLKXYZ.CORD(m, 2);
    if (i != 1) {
        dx = -dx;
        dy = -dy;
    }
    double theta;
    if (std::fabs(dx) < 1.0e-5) {
        theta = dy >= 0.0 ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
    } else {
        theta = std::atan2(dy, dx);
    }
    const float depth = BLKNOD.DEP(m);
    const float section = depth * 0.5f * (2.0f * BLKNOD.WIDTH(m) + (BLKNOD.SS1(m) + BLKNOD.SS2(m)) * depth);
    float q = section * float(u * std::cos(theta) + v * std::sin(theta));
    if (i == 3) q = -q;
    return q;
}

}  // namespace

int32_t BNDINFL(int32_t n) {
    if (BLKNOD.IFIXBC(n) == -1) return 1;
    // A column node is held with its surface node when that one is held whatever the flow: no
    // card gives the nodes below it values of their own.
    const int32_t top = std::abs(BLKNOD.NSURF(n));
    if (top != 0 && top != n && BLKNOD.IFIXBC(top) == -1) return 1;

    // The flow at the bed is taken from the node above it. A node outside any column (no
    // network data) is its own surface node.
    int32_t m = n;
    int32_t s = std::abs(BLKNOD.NSURF(n));
    if (s == 0) s = n;
    if (BLKNOD.NDEP(s) > 0 && n == BLKNOD.NBELOW(s) + BLKNOD.NDEP(s) - 1) m = n - 1;

    const float u = BLKNOD.VEL(1, m);
    const float v = BLKNOD.VEL(2, m);
    if (std::fabs(u) < 1.0e-9f && std::fabs(v) < 1.0e-9f) return 0;

    s = std::abs(BLKNOD.NSURF(m));
    if (s == 0) s = m;
    float sum = 0.0f;
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        const int32_t mat = BLKNOD.IMAT(e);
        if (mat <= 0 || (mat > 900 && mat < 5000)) continue;
        int32_t c = BLKNOD.NCORN2(e);
        BLK1.NCN = c;
        int i = 0;
        for (int slot = 1; slot <= c; ++slot) {
            if (BLKNOD.NOP(e, slot) == s) {
                i = slot;
                break;
            }
        }
        if (i == 0) continue;
        if (c == 5) {
            c = 3;
            BLK1.NCN = c;
        }
        float q = 0.0f;
        if (c < 6) {
            if (sum != 0.0f) return 1;
            if (i <= 3) q = channel_inflow(e, i, m, u, v);
        } else {
            auto node = [&](int pos) { return BLKNOD.NOP(e, pos > c ? pos - c : pos); };
            if (i % 2 == 0) {
                q = edge_inflow(node(i - 1), node(i + 1), u, v);
            } else {
                const int p = i == 1 ? c : i - 1;
                if (on_boundary(node(p))) q += edge_inflow(node(p - 1), node(p + 1), u, v);
                if (on_boundary(node(i + 1))) q += edge_inflow(node(i), node(i + 2), u, v);
            }
        }
        sum += q;
    }
    return sum > 1.0e-4f ? 1 : 0;
}

}  // namespace model
