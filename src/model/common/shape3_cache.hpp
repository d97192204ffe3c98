#pragma once
// Tables of the three-dimensional integration rules that SHAPE3A and SHAPE3B keep for the life
// of the process: each rule's points, weights and values, built on its first request, and the
// previous copy (a request equal to it leaves the work tables of BLKSHP3 alone). No rule resets
// them.

#include <cstdint>

namespace model {

/// Rules of SHAPE3A and SHAPE3B: brick 27, 8 and 64 points, wedge 21 and 64, pyramid 27,
/// tetrahedron 21.
inline constexpr int SHAPE3_RULES = 7;
/// Most points of a rule and most nodes of an element.
inline constexpr int32_t SHAPE3_MAX_POINTS = 64;
inline constexpr int32_t SHAPE3_MAX_NODES = 20;

/// One rule: `count` points, point p (0-based) at (xi, eta, zeta) = points[p], weight weights[p].
struct Rule3 {
    int32_t family;  ///< SHP3 family of the rule's functions
    int32_t count;
    const float (*points)[3];
    const double* weights;
};

/// One rule's tables, [point][node] 0-based: points, weights, 4-byte values and derivatives.
struct Shape3RuleTable {
    bool built = false;
    float pts[SHAPE3_MAX_POINTS][3] = {};
    double wts[SHAPE3_MAX_POINTS] = {};
    float v[SHAPE3_MAX_POINTS][SHAPE3_MAX_NODES] = {};
    float dx[SHAPE3_MAX_POINTS][SHAPE3_MAX_NODES] = {};
    float de[SHAPE3_MAX_POINTS][SHAPE3_MAX_NODES] = {};
    float dz[SHAPE3_MAX_POINTS][SHAPE3_MAX_NODES] = {};
    Rule3 rule{};  ///< the rule, pointing into pts and wts once built
};

struct Shape3Cache {
    Shape3RuleTable rules[SHAPE3_RULES];
    /// Arguments of the previous copy; rule -1 before the first. Only SHAPE3A and SHAPE3B write
    /// the work tables, so after a request they hold exactly that request's copy until the next.
    int last_rule = -1;
    int32_t last_nodes = -1;
    int32_t last_points = -1;
};

extern Shape3Cache SHAPE3_CACHE;

}  // namespace model
