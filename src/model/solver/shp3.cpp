#include "model/solver/shp3.hpp"

namespace model {

namespace {

// A function's value and its three local derivatives.
struct Value {
    float n = 0.0f, dxi = 0.0f, deta = 0.0f, dzeta = 0.0f;
};

// Brick node positions.
constexpr float BRICK_POS[20][3] = {{-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {1, 0, -1},  {1, 1, -1},
                                    {0, 1, -1},   {-1, 1, -1}, {-1, 0, -1}, {-1, -1, 0}, {1, -1, 0},
                                    {1, 1, 0},    {-1, 1, 0},  {-1, -1, 1}, {0, -1, 1},  {1, -1, 1},
                                    {1, 0, 1},    {1, 1, 1},   {0, 1, 1},   {-1, 1, 1},  {-1, 0, 1}};

// Serendipity brick: corner (1 + a)(1 + b)(1 + c)(a + b + c - 2)/8 with a = xi_k xi, ...; a
// mid-edge node the product of (1 - xi^2) along its edge and (1 + b)(1 + c) across it, over 4.
Value brick(int32_t k, float xi, float eta, float zeta) {
    const float xk = BRICK_POS[k - 1][0], yk = BRICK_POS[k - 1][1], zk = BRICK_POS[k - 1][2];
    const float a = xk * xi, b = yk * eta, c = zk * zeta;
    if (xk != 0.0f && yk != 0.0f && zk != 0.0f) {
        const float pa = 1.0f + a, pb = 1.0f + b, pc = 1.0f + c;
        return {pa * pb * pc * (a + b + c - 2.0f) / 8.0f, xk * pb * pc * (2.0f * a + b + c - 1.0f) / 8.0f,
                yk * pa * pc * (a + 2.0f * b + c - 1.0f) / 8.0f, zk * pa * pb * (a + b + 2.0f * c - 1.0f) / 8.0f};
    }
    const float fx = xk == 0.0f ? 1.0f - xi * xi : 1.0f + a;
    const float fy = yk == 0.0f ? 1.0f - eta * eta : 1.0f + b;
    const float fz = zk == 0.0f ? 1.0f - zeta * zeta : 1.0f + c;
    const float gx = xk == 0.0f ? -2.0f * xi : xk;
    const float gy = yk == 0.0f ? -2.0f * eta : yk;
    const float gz = zk == 0.0f ? -2.0f * zeta : zk;
    return {fx * fy * fz / 4.0f, gx * fy * fz / 4.0f, fx * gy * fz / 4.0f, fx * fy * gz / 4.0f};
}

// Tetrahedron nodes by vertex coordinates (second 0: a vertex node).
constexpr int TETRA_NODES[10][2] = {{1, 0}, {1, 2}, {2, 0}, {2, 3}, {3, 0}, {3, 1}, {1, 4}, {2, 4}, {3, 4}, {4, 0}};

Value tetrahedron(int32_t k, float xi, float eta, float zeta) {
    const float V[5] = {0.0f, 1.0f - xi - eta - zeta, zeta, xi, eta};
    constexpr float G[5][3] = {{0, 0, 0}, {-1, -1, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const int a = TETRA_NODES[k - 1][0], b = TETRA_NODES[k - 1][1];
    if (b == 0) {
        const float d = 4.0f * V[a] - 1.0f;
        return {V[a] * (2.0f * V[a] - 1.0f), d * G[a][0], d * G[a][1], d * G[a][2]};
    }
    return {4.0f * V[a] * V[b], 4.0f * (V[a] * G[b][0] + V[b] * G[a][0]), 4.0f * (V[a] * G[b][1] + V[b] * G[a][1]),
            4.0f * (V[a] * G[b][2] + V[b] * G[a][2])};
}

// The wedge's functions over (xi, eta, tau): triangle coordinates L1, L2 = xi, L3 with their
// (xi, eta) gradients, the vertical coordinate tau with its xi and zeta derivatives, and a
// factor w on the vertex nodes' second term and on the mid-height nodes. The wedge has
// tau = zeta, w = 1; the pyramid, a wedge whose edge xi = 1 is collapsed to the apex, has
// tau = zeta / (1 - xi), w = 1 - xi.
struct Prism {
    float L[4], Lx[4], Le[4];
    float tau, tau_x, tau_z;
    float w, w_x;
};

Prism prism(float xi, float eta, float tau, float tau_x, float tau_z, float w, float w_x) {
    return {{0.0f, (1.0f - xi - eta) / 2.0f, xi, (1.0f - xi + eta) / 2.0f},
            {0.0f, -0.5f, 1.0f, -0.5f},
            {0.0f, -0.5f, 0.0f, 0.5f},
            tau,
            tau_x,
            tau_z,
            w,
            w_x};
}

enum class WedgeKind { Vertex, MidSide, MidHeight };
struct WedgeNode {
    WedgeKind kind;
    int a, b;     // triangle coordinates (b only for a mid-side node)
    float sigma;  // -1 on the triangle tau = -1, +1 on tau = +1
};
constexpr WedgeNode WEDGE_NODES[15] = {
    {WedgeKind::Vertex, 1, 0, -1},   {WedgeKind::MidSide, 1, 2, -1},  {WedgeKind::Vertex, 2, 0, -1},
    {WedgeKind::MidSide, 2, 3, -1},  {WedgeKind::Vertex, 3, 0, -1},   {WedgeKind::MidSide, 3, 1, -1},
    {WedgeKind::MidHeight, 1, 0, 0}, {WedgeKind::MidHeight, 2, 0, 0}, {WedgeKind::MidHeight, 3, 0, 0},
    {WedgeKind::Vertex, 1, 0, 1},    {WedgeKind::MidSide, 1, 2, 1},   {WedgeKind::Vertex, 2, 0, 1},
    {WedgeKind::MidSide, 2, 3, 1},   {WedgeKind::Vertex, 3, 0, 1},    {WedgeKind::MidSide, 3, 1, 1}};

// Vertex L(2L - 1)(1 + s)/2 - w L (1 - tau^2)/2, mid-side 2 La Lb (1 + s), mid-height
// w L (1 - tau^2), with s = sigma tau.
Value prism_function(const Prism& p, int32_t w_node) {
    const WedgeNode& nd = WEDGE_NODES[w_node - 1];
    const float t = p.tau, q = 1.0f - t * t;
    const float s1 = 1.0f + nd.sigma * t;
    const float L = p.L[nd.a], Lx = p.Lx[nd.a], Le = p.Le[nd.a];
    switch (nd.kind) {
        case WedgeKind::Vertex: {
            const float A = (4.0f * L - 1.0f) * s1 / 2.0f - p.w * q / 2.0f;
            const float C = L * (2.0f * L - 1.0f) * nd.sigma / 2.0f;
            return {L * (2.0f * L - 1.0f) * s1 / 2.0f - p.w * L * q / 2.0f,
                    Lx * A + C * p.tau_x - p.w_x * L * q / 2.0f + p.w * L * t * p.tau_x, Le * A,
                    C * p.tau_z + p.w * L * t * p.tau_z};
        }
        case WedgeKind::MidSide: {
            const float Lb = p.L[nd.b], Lbx = p.Lx[nd.b], Lbe = p.Le[nd.b];
            const float P = 2.0f * L * Lb;
            return {P * s1, 2.0f * s1 * (Lx * Lb + L * Lbx) + P * nd.sigma * p.tau_x, 2.0f * s1 * (Le * Lb + L * Lbe),
                    P * nd.sigma * p.tau_z};
        }
        case WedgeKind::MidHeight:
            return {p.w * L * q, (p.w_x * L + p.w * Lx) * q - 2.0f * p.w * L * t * p.tau_x, p.w * Le * q,
                    -2.0f * p.w * L * t * p.tau_z};
    }
    return {};
}

Value wedge(int32_t k, float xi, float eta, float zeta) {
    return prism_function(prism(xi, eta, zeta, 0.0f, 1.0f, 1.0f, 0.0f), k);
}

// Wedge numbers of the pyramid's nodes (the apex, node 5, has a function of its own).
constexpr int32_t PYRAMID_AS_WEDGE[13] = {5, 6, 1, 2, 3, 4, 9, 7, 14, 15, 10, 11, 13};

// Limits at the apex: values and derivatives of nodes 1..13.
constexpr float APEX_DXI[13] = {0.25f, 0, 0.25f, -1, 3, -1, 0, 0, 0.25f, 0, 0.25f, -1, -1};
constexpr float APEX_DETA[13] = {-0.25f, 0, 0.25f, -1, 0, 1, 0, 0, -0.25f, 0, 0.25f, -1, 1};
constexpr float APEX_DZETA[13] = {0.25f, 0, 0.25f, -1, 0, -1, 0, 0, -0.25f, 0, -0.25f, 1, 1};

Value pyramid(int32_t k, float xi, float eta, float zeta) {
    if (xi == 1.0f) return {k == 5 ? 1.0f : 0.0f, APEX_DXI[k - 1], APEX_DETA[k - 1], APEX_DZETA[k - 1]};
    if (k == 5) return {xi * (2.0f * xi - 1.0f), 4.0f * xi - 1.0f, 0.0f, 0.0f};
    const float r = 1.0f - xi;
    const float t = zeta / r;
    return prism_function(prism(xi, eta, t, t / r, 1.0f / r, r, -1.0f), PYRAMID_AS_WEDGE[k - 1]);
}

}  // namespace

float SHP3(int32_t family, int32_t k, float xi, float eta, float zeta, int32_t which) {
    if (family < SHP3_TETRAHEDRON || family > SHP3_PYRAMID || k < 1 || k > SHP3_NODES[family]) return 0.0f;
    Value v;
    switch (family) {
        case SHP3_TETRAHEDRON: v = tetrahedron(k, xi, eta, zeta); break;
        case SHP3_WEDGE: v = wedge(k, xi, eta, zeta); break;
        case SHP3_BRICK: v = brick(k, xi, eta, zeta); break;
        default: v = pyramid(k, xi, eta, zeta); break;
    }
    switch (which) {
        case 1: return v.n;
        case 2: return v.dxi;
        case 3: return v.deta;
        case 4: return v.dzeta;
        default: return 0.0f;
    }
}

}  // namespace model
