/*
 * Supplies the shape functions and derivatives of the 3-D elements at the points of seven
 * integration rules. The first request for a rule makes its points and weights, evaluates SHP3 at
 * each point and keeps the result in SHAPE3_CACHE. SHAPE3A and SHAPE3B select a rule differently,
 * then share the copy into BLKSHP3, which is skipped when the tables already hold the same rule
 * and extent. shape3_rule gives the points and weights without that copy.
 */
#include "model/solver/shape3.hpp"

#include <algorithm>

#include "model/solver/shp3.hpp"
#include "model/solver/wedgegp.hpp"

namespace model {

namespace {

// These values index both RULE_DEFS and SHAPE3_CACHE.rules, so the order is shared.
enum RuleId { BRICK27, BRICK8, BRICK64, WEDGE21, WEDGE64, PYRAMID27, TETRA21, RULES };

static_assert(RULES == SHAPE3_RULES);

constexpr float A3 = 0.7745967f;  // 3-point Gauss abscissa

// The 7-point triangle rule in the wedge's triangle (0, -1), (1, 0), (0, 1).
constexpr float WEDGE_TRI[7][2] = {{0.3333333f, 0.0f},        {0.4701421f, 0.4104262f},  {0.0597159f, 0.0f},
                                   {0.4701421f, -0.4104262f}, {0.1012865f, -0.6961405f}, {0.797427f, 0.0f},
                                   {0.1012865f, 0.6961405f}};
// Area coordinates of the 7-point triangle rule on a tetrahedron's section.
constexpr float TETRA_TRI[7][3] = {{1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}, {0.4701421f, 0.0597159f, 0.4701421f},
                                   {0.4701421f, 0.4701421f, 0.0597159f},    {0.0597159f, 0.4701421f, 0.4701421f},
                                   {0.1012865f, 0.1012865f, 0.797427f},     {0.797427f, 0.1012865f, 0.1012865f},
                                   {0.1012865f, 0.797427f, 0.1012865f}};
// Levels of the pyramid and tetrahedron rules: the 3-point Gauss rule for the weight g^2 on [0, 1].
constexpr float CONE_LEVELS[3] = {0.2949978f, 0.6529962f, 0.9270059f};
// In-level 3 x 3 points of the pyramid rule: corners, mid-sides, centre.
constexpr float PYRAMID_UV[9][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};

void set_point(Shape3RuleTable& t, int p, float xi, float eta, float zeta, double w) {
    t.pts[p][0] = xi;
    t.pts[p][1] = eta;
    t.pts[p][2] = zeta;
    t.wts[p] = w;
}

// Points and weights of each rule; returns the point count.
int32_t brick27(Shape3RuleTable& t) {
    // The top level comes first and xi runs fastest, in step with GWT27B: z = 0, y = 1, x = 2 is
    // point 5 at (A3, 0, A3).
    constexpr float zs[3] = {1.0f, 0.0f, -1.0f};
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                const int p = 9 * z + 3 * y + x;
                set_point(t, p, A3 * float(x - 1), A3 * float(y - 1), A3 * zs[z], GWT27B.v[std::size_t(p)]);
            }
    return 27;
}

int32_t brick8(Shape3RuleTable& t) {
    constexpr float c[8][3] = {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
                               {1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1}};
    // The signs over sqrt(3) give the 2-point Gauss abscissa 0.57735; eight unit weights add up to
    // 8, the cube's volume.
    for (int p = 0; p < 8; ++p) set_point(t, p, c[p][0] / 1.7320508f, c[p][1] / 1.7320508f, c[p][2] / 1.7320508f, 1.0);
    return 8;
}

int32_t brick64(Shape3RuleTable& t) {
    const float P = 2.0f * 0.43056816f, Q = 0.33998105f;
    const float up[4] = {-P, -Q, Q, P};
    const float down[4] = {P, Q, -Q, -P};
    // xi and eta rise while zeta falls: z = 1, y = 2, x = 3 is point 16 + 8 + 3 = 27 at (P, Q, Q).
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int p = 16 * z + 4 * y + x;
                set_point(t, p, up[x], up[y], down[z], 8.0 * GWT64B.v[std::size_t(p)]);
            }
    return 64;
}

int32_t wedge21(Shape3RuleTable& t) {
    const float zs[3] = {-A3, 0.0f, A3};
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < 7; ++i) {
            const int p = 7 * z + i;
            set_point(t, p, WEDGE_TRI[i][0], WEDGE_TRI[i][1], zs[z], GWT21W.v[std::size_t(p)]);
        }
    return 21;
}

int32_t wedge64(Shape3RuleTable& t) {
    // Has to run before the loop, which takes its points and weights from BLKSHP3. The arrays
    // there count from 1, the rule's points from 0.
    WEDGEGP();
    const BlkShp3& s = BLKSHP3;
    for (int p = 0; p < 64; ++p)
        set_point(t, p, s.WEDXI(p + 1), s.WEDETA(p + 1), s.WEDZET(p + 1), 2.0 * double(s.WEDWT(p + 1)));
    return 64;
}

int32_t pyramid27(Shape3RuleTable& t) {
    const float a = 0.77459663f;
    for (int l = 0; l < 3; ++l) {
        // g is the distance from the apex at xi = 1 and scales the section: g = 0.2950 puts the
        // level at xi = 0.7050, its corners 0.7746 * 0.2950 = 0.2285 off the axis in eta and zeta.
        const float g = CONE_LEVELS[l];
        for (int i = 0; i < 9; ++i) {
            const int p = 9 * l + i;
            set_point(t, p, 1.0f - g, a * g * PYRAMID_UV[i][0], a * g * PYRAMID_UV[i][1], GWT27P.v[std::size_t(p)]);
        }
    }
    return 27;
}

int32_t tetra21(Shape3RuleTable& t) {
    for (int l = 0; l < 3; ++l) {
        // The area coordinates sum to 1, so a level lies in the plane xi + eta + zeta = f; at f =
        // 0.2950 its centroid has 0.0983 in each coordinate.
        const float f = CONE_LEVELS[l];
        for (int i = 0; i < 7; ++i) {
            const int p = 7 * l + i;
            set_point(t, p, f * TETRA_TRI[i][0], f * TETRA_TRI[i][1], f * TETRA_TRI[i][2], GWT21T.v[std::size_t(p)]);
        }
    }
    return 21;
}

struct RuleDef {
    int32_t family;
    int32_t (*make)(Shape3RuleTable&);
};
constexpr RuleDef RULE_DEFS[RULES] = {{SHP3_BRICK, brick27},      {SHP3_BRICK, brick8},  {SHP3_BRICK, brick64},
                                      {SHP3_WEDGE, wedge21},      {SHP3_WEDGE, wedge64}, {SHP3_PYRAMID, pyramid27},
                                      {SHP3_TETRAHEDRON, tetra21}};

// NGP matters for the 20-node brick alone, and a node count other than 20, 15 or 10 falls to the
// pyramid.
RuleId standard_rule(int32_t NCN, int32_t NGP) {
    switch (NCN) {
        case 20: return NGP == 8 ? BRICK8 : BRICK27;
        case 15: return WEDGE21;
        case 10: return TETRA21;
        default: return PYRAMID27;
    }
}

// The pyramid and tetrahedron have no 64-point rule and keep their 27 and 21 points; the fallback
// here is the brick.
RuleId rule_of_64(int32_t NCN) {
    switch (NCN) {
        case 15: return WEDGE64;
        case 13: return PYRAMID27;
        case 10: return TETRA21;
        default: return BRICK64;
    }
}

Shape3RuleTable& built(RuleId r) {
    Shape3RuleTable& t = SHAPE3_CACHE.rules[r];
    if (t.built) return t;
    const RuleDef& d = RULE_DEFS[r];
    // Must come before the evaluation, which reads the points back from t.pts.
    const int32_t count = d.make(t);
    const int32_t nodes = SHP3_NODES[d.family];
    for (int p = 0; p < count; ++p) {
        const float xi = t.pts[p][0], eta = t.pts[p][1], zeta = t.pts[p][2];
        for (int32_t k = 1; k <= nodes; ++k) {
            // The last argument of SHP3 picks the value (1) or the xi, eta or zeta derivative (2
            // to 4).
            t.v[p][k - 1] = SHP3(d.family, k, xi, eta, zeta, 1);
            t.dx[p][k - 1] = SHP3(d.family, k, xi, eta, zeta, 2);
            t.de[p][k - 1] = SHP3(d.family, k, xi, eta, zeta, 3);
            t.dz[p][k - 1] = SHP3(d.family, k, xi, eta, zeta, 4);
        }
    }
    t.rule = Rule3{d.family, count, t.pts, t.wts};
    t.built = true;
    return t;
}

void copy_to_work_tables(RuleId r, int32_t NCN, int32_t NGP) {
    const Shape3RuleTable& t = built(r);
    // A request beyond the rule's length is cut to it: SHAPE3B(13, 64) copies 27 points.
    const int32_t points = std::clamp(NGP, 0, t.rule.count);
    const int32_t nodes = std::clamp(NCN, 0, SHP3_NODES[t.rule.family]);
    Shape3Cache& cache = SHAPE3_CACHE;
    // Compares the clamped extent, so SHAPE3A(13, 27) followed by SHAPE3B(13, 64) copies once.
    // This relies on nothing else writing these tables.
    if (r == cache.last_rule && nodes == cache.last_nodes && points == cache.last_points) return;
    cache.last_rule = r;
    cache.last_nodes = nodes;
    cache.last_points = points;
    BlkShp3& w = BLKSHP3;
    for (int32_t j = 1; j <= points; ++j) {
        float* n = w.SHN3.column(j);
        double* dx = w.SHDX3.column(j);
        double* de = w.SHDE3.column(j);
        double* dz = w.SHDZ3.column(j);
        for (int32_t k = 0; k < nodes; ++k) {
            n[k] = t.v[j - 1][k];
            dx[k] = double(t.dx[j - 1][k]);
            de[k] = double(t.de[j - 1][k]);
            dz[k] = double(t.dz[j - 1][k]);
        }
    }
}

}  // namespace

void SHAPE3A(int32_t NCN, int32_t NGP) { copy_to_work_tables(standard_rule(NCN, NGP), NCN, NGP); }

void SHAPE3B(int32_t NCN, int32_t NGP) { copy_to_work_tables(rule_of_64(NCN), NCN, NGP); }

const Rule3& shape3_rule(int32_t NCN, int32_t NGP) {
    // A count of 64 follows SHAPE3B's choice and the rest SHAPE3A's: (20, 64) gives BRICK64, where
    // standard_rule would give BRICK27.
    return built(NGP == 64 ? rule_of_64(NCN) : standard_rule(NCN, NGP)).rule;
}

}  // namespace model
