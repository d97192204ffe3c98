/*
 * Evaluates the quadratic shape functions and their local derivatives at the points of five
 * integration rules and hands them out as work tables. A request's node and point counts pick a
 * rule, whose table is built once in SHAPE2D_CACHE, corner functions included, and then copied
 * with one column per point. SHAPE2D copies into the shared BLKSHP2 and remembers the request, so
 * a repeat skips the copy; shape2d_tables fills a separate copy and leaves that memory alone.
 */
#include "model/solver/shape2d.hpp"

#include <cassert>

#include "model/common/shape2d_cache.hpp"

namespace model {

namespace {

constexpr double A3 = 0.77459666924146;  // 3-point Gauss abscissa
constexpr double B2 = 0.57735026918626;  // 2-point Gauss abscissa
constexpr double P4 = 0.8611363116;      // outer 4-point Gauss abscissa
constexpr double Q4 = 0.3399810436;      // inner 4-point Gauss abscissa

// Rows run from eta = +A3 down, while the 2 x 2 and 4 x 4 lists start at the lowest eta. The order
// has to match GWT9: point 2 is (0, A3), a mid-side point, with weight 0.4938.
constexpr double PTS_Q9[9][2] = {{-A3, A3}, {0.0, A3},  {A3, A3},   {-A3, 0.0}, {0.0, 0.0},
                                 {A3, 0.0}, {-A3, -A3}, {0.0, -A3}, {A3, -A3}};
constexpr double PTS_Q4[4][2] = {{-B2, -B2}, {B2, -B2}, {-B2, B2}, {B2, B2}};
constexpr double PTS_Q16[16][2] = {{-P4, -P4}, {-Q4, -P4}, {Q4, -P4}, {P4, -P4}, {-P4, -Q4}, {-Q4, -Q4},
                                   {Q4, -Q4},  {P4, -Q4},  {-P4, Q4}, {-Q4, Q4}, {Q4, Q4},   {P4, Q4},
                                   {-P4, P4},  {-Q4, P4},  {Q4, P4},  {P4, P4}};
// Centroid first, then two groups of three, in step with GWT7: points 2 to 4 share the weight
// 0.0662, points 5 to 7 share 0.0630.
constexpr double PTS_T7[7][2] = {{0.33333333333333, 0.33333333333333}, {0.05971587178978, 0.4701420641051},
                                 {0.4701420641051, 0.05971587178978},  {0.4701420641051, 0.4701420641051},
                                 {0.79742698535307, 0.10128650732346}, {0.10128650732346, 0.79742698535307},
                                 {0.10128650732346, 0.10128650732346}};
// Mirrored pairs (u, v), (v, u).
constexpr double PTS_T16[16][2] = {
    {0.00970378512695, 0.13005607921683}, {0.13005607921683, 0.00970378512695}, {0.04612207990645, 0.09363778443732},
    {0.09363778443732, 0.04612207990645}, {0.02891208422438, 0.38749748340665}, {0.38749748340665, 0.02891208422438},
    {0.13741910413455, 0.27899046349647}, {0.27899046349647, 0.13741910413455}, {0.05021012321138, 0.67294686315042},
    {0.67294686315042, 0.05021012321138}, {0.23864865973143, 0.48450832663038}, {0.48450832663038, 0.23864865973143},
    {0.06546699455501, 0.87742880933037}, {0.87742880933037, 0.06546699455501}, {0.31116455224431, 0.63173125164105},
    {0.63173125164105, 0.31116455224431}};

// The values index both RULE_DEFS and SHAPE2D_CACHE.rules, so a new rule needs the same position
// in each.
enum Rule { Q9 = 0, Q4R = 1, Q16 = 2, T7 = 3, T16 = 4, RULES = 5 };

struct RuleDef {
    int32_t family;
    int count;  // length of the point list
    const double (*pts)[2];
};
constexpr RuleDef RULE_DEFS[RULES] = {
    {1, 9, PTS_Q9}, {1, 4, PTS_Q4}, {1, 16, PTS_Q16}, {2, 7, PTS_T7}, {2, 16, PTS_T16}};

static_assert(RULES == SHAPE2D_RULES);

// The 3 x 3 and 7-point rules are the fallbacks: NCN = 8 with NGP = 7 gives Q9, NCN = 6 with NGP =
// 4 gives T7.
Rule choose_rule(int32_t NCN, int32_t NGP) {
    if (NCN == 6) return NGP == 16 ? T16 : T7;
    if (NGP == 4) return Q4R;
    if (NGP == 16) return Q16;
    return Q9;
}

}  // namespace

// Each function is 1 at its own node and 0 at the others. The quadrilateral's node 3 at (1, -1)
// gives 2 * 2 * (1 + 1 - 1) / 4 = 1, and at node 1, (-1, -1), its factor 1 + xi is 0.
double SHP2V(int32_t family, int32_t k, double xi, double eta) {
    if (family == 1) {
        switch (k) {
            case 2: return (1.0 - xi * xi) * (1.0 - eta) / 2.0;
            case 3: return (1.0 + xi) * (1.0 - eta) * (xi - eta - 1.0) / 4.0;
            case 4: return (1.0 + xi) * (1.0 - eta * eta) / 2.0;
            case 5: return (1.0 + xi) * (1.0 + eta) * (xi + eta - 1.0) / 4.0;
            case 6: return (1.0 - xi * xi) * (1.0 + eta) / 2.0;
            case 7: return (1.0 - xi) * (1.0 + eta) * (eta - xi - 1.0) / 4.0;
            case 8: return (1.0 - xi) * (1.0 - eta * eta) / 2.0;
            default: return (1.0 - xi) * (1.0 - eta) * (-xi - eta - 1.0) / 4.0;
        }
    }
    // Third area coordinate, 1 at node 1, so the triangle's corner nodes 1, 3 and 5 lie at (0, 0),
    // (1, 0) and (0, 1).
    const double L = 1.0 - xi - eta;
    switch (k) {
        case 2: return 4.0 * xi * L;
        case 3: return xi * (2.0 * xi - 1.0);
        case 4: return 4.0 * xi * eta;
        case 5: return eta * (2.0 * eta - 1.0);
        case 6: return 4.0 * eta * L;
        default: return L * (2.0 * L - 1.0);
    }
}

// Closed-form derivatives of the expressions in SHP2V: a change there must be carried here and
// into SHP2DETA. Over an element's nodes they sum to 0, since the functions sum to 1; at the
// quadrilateral's centre nodes 4 and 8 give 0.5 and -0.5 and the rest 0.
double SHP2DXI(int32_t family, int32_t k, double xi, double eta) {
    if (family == 1) {
        switch (k) {
            case 2: return -xi * (1.0 - eta);
            case 3: return (1.0 - eta) * (2.0 * xi - eta) / 4.0;
            case 4: return (1.0 - eta * eta) / 2.0;
            case 5: return (1.0 + eta) * (2.0 * xi + eta) / 4.0;
            case 6: return -xi * (1.0 + eta);
            case 7: return (1.0 + eta) * (2.0 * xi - eta) / 4.0;
            case 8: return -(1.0 - eta * eta) / 2.0;
            default: return (1.0 - eta) * (2.0 * xi + eta) / 4.0;
        }
    }
    switch (k) {
        case 2: return 4.0 - 8.0 * xi - 4.0 * eta;
        case 3: return 4.0 * xi - 1.0;
        case 4: return 4.0 * eta;
        case 5: return 0.0;
        case 6: return -4.0 * eta;
        default: return 4.0 * (xi + eta) - 3.0;
    }
}

double SHP2DETA(int32_t family, int32_t k, double xi, double eta) {
    if (family == 1) {
        switch (k) {
            case 2: return -(1.0 - xi * xi) / 2.0;
            case 3: return (1.0 + xi) * (2.0 * eta - xi) / 4.0;
            case 4: return -eta * (1.0 + xi);
            case 5: return (1.0 + xi) * (xi + 2.0 * eta) / 4.0;
            case 6: return (1.0 - xi * xi) / 2.0;
            case 7: return (1.0 - xi) * (2.0 * eta - xi) / 4.0;
            case 8: return -eta * (1.0 - xi);
            default: return (1.0 - xi) * (xi + 2.0 * eta) / 4.0;
        }
    }
    switch (k) {
        case 2: return -4.0 * xi;
        case 3: return 0.0;
        case 4: return 4.0 * xi;
        case 5: return 4.0 * eta - 1.0;
        case 6: return 4.0 - 4.0 * xi - 8.0 * eta;
        default: return 4.0 * (xi + eta) - 3.0;
    }
}

// The count is the rule's full length whatever NGP was, and the points are the static list itself,
// so the pointer stays good for the whole run.
RulePoints shape2d_points(int32_t NCN, int32_t NGP) {
    const RuleDef& d = RULE_DEFS[choose_rule(NCN, NGP)];
    return {d.count, d.pts};
}

namespace {

// Corner functions of ncn nodes at one point from the node values n, nx, ne: a corner's quadratic
// function plus half of each adjacent mid-side function gives the bilinear (quadrilateral) or
// linear (triangle) corner function.
void corner_functions(int32_t ncn, const float* n, const double* nx, const double* ne, float* l, double* lx,
                      double* le) {
    const int32_t ncorner = (ncn + 1) / 2;
    for (int32_t c = 1; c <= ncorner; ++c) {
        const int32_t i = 2 * c - 1;
        const int32_t next = i + 1;
        // The node before corner 1 is the last mid-side node, which closes the ring: with ncn = 8,
        // corner 1 takes nodes 1, 2 and 8, and at the centre gives -0.25 + 0.5 * (0.5 + 0.5) =
        // 0.25, the bilinear value.
        const int32_t prev = (c == 1) ? ncn : i - 1;
        l[c - 1] = n[i - 1] + 0.5f * (n[next - 1] + n[prev - 1]);
        lx[c - 1] = nx[i - 1] + 0.5 * (nx[next - 1] + nx[prev - 1]);
        le[c - 1] = ne[i - 1] + 0.5 * (ne[next - 1] + ne[prev - 1]);
    }
}

}  // namespace

namespace {

// The rule of a request, its values computed on its first request.
const Shape2dRuleTable& built_rule(int32_t NCN, int32_t NGP) {
    const Rule r = choose_rule(NCN, NGP);
    const RuleDef& d = RULE_DEFS[r];
    Shape2dRuleTable& t = SHAPE2D_CACHE.rules[r];
    if (!t.built) {
        // The 16-point and 2 x 2 rules build all their points; the 7-point and 3 x 3 rules the
        // points of their first request (callers always ask for all of them).
        int P = (r == Q16 || r == T16) ? 16 : (r == Q4R ? 4 : NGP);
        if (P > d.count) P = d.count;
        for (int j = 0; j < P; ++j) {
            const double xi = d.pts[j][0];
            const double eta = d.pts[j][1];
            for (int32_t k = 1; k <= NCN; ++k) {
                t.v[j][k - 1] = float(SHP2V(d.family, k, xi, eta));
                t.dx[j][k - 1] = SHP2DXI(d.family, k, xi, eta);
                t.de[j][k - 1] = SHP2DETA(d.family, k, xi, eta);
            }
        }
        // Lets copy_tables tell whether the stored corner functions suit a later request, since
        // corner 1 depends on which node is last.
        t.ncn = NCN < 0 ? 0 : NCN;
        for (int j = 0; j < 16; ++j) corner_functions(t.ncn, t.v[j], t.dx[j], t.de[j], t.l[j], t.lx[j], t.le[j]);
        t.built = true;
    }
    return t;
}

// Writes the work tables of a request into w.
void copy_tables(const Shape2dRuleTable& t, int32_t NCN, int32_t NGP, BlkShp2& w) {
    // A request with the build's (even) node count copies the stored corner functions; another
    // count combines the rows of the work tables.
    const bool stored_corners = NCN == t.ncn && NCN % 2 == 0;
    const int32_t ncorner = (NCN + 1) / 2;
    // Columns past NGP are left alone: a 4-point request after a 9-point one leaves columns 5 to 9
    // with the earlier values.
    for (int32_t j = 1; j <= NGP; ++j) {
        float* n = w.SHN2.column(j);
        double* nx = w.SHDX2.column(j);
        double* ne = w.SHDE2.column(j);
        for (int32_t k = 1; k <= NCN; ++k) {
            n[k - 1] = t.v[j - 1][k - 1];
            nx[k - 1] = t.dx[j - 1][k - 1];
            ne[k - 1] = t.de[j - 1][k - 1];
        }
        float* l = w.SHL2.column(j);
        double* lx = w.SHLX2.column(j);
        double* le = w.SHLE2.column(j);
        if (stored_corners) {
            for (int32_t c = 1; c <= ncorner; ++c) {
                l[c - 1] = t.l[j - 1][c - 1];
                lx[c - 1] = t.lx[j - 1][c - 1];
                le[c - 1] = t.le[j - 1][c - 1];
            }
        } else {
            corner_functions(NCN, n, nx, ne, l, lx, le);
        }
    }
}

}  // namespace

void SHAPE2D(int32_t NCN, int32_t NGP) {
    assert(NCN <= 8 && NGP <= 16);
    const Shape2dRuleTable& t = built_rule(NCN, NGP);
    // The same request again: the work tables already hold what the copy would write.
    Shape2dCache& cache = SHAPE2D_CACHE;
    // The remembered pair must describe what BLKSHP2 holds, so it changes only together with the
    // copy below.
    if (NCN == cache.last_ncn && NGP == cache.last_ngp) return;
    cache.last_ncn = NCN;
    cache.last_ngp = NGP;
    copy_tables(t, NCN, NGP, BLKSHP2);
}

BlkShp2 shape2d_tables(int32_t NCN, int32_t NGP) {
    assert(NCN <= 8 && NGP <= 16);
    // Starts from the shared tables so that entries the request does not write match what SHAPE2D
    // would leave. The remembered request stays as it is because BLKSHP2 does not change.
    BlkShp2 w = BLKSHP2;
    copy_tables(built_rule(NCN, NGP), NCN, NGP, w);
    return w;
}

}  // namespace model
