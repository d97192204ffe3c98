#pragma once
// Tables of the two-dimensional integration rules that SHAPE2D keeps for the life of the
// process: each rule's values, built on its first request, and the previous request (a request
// equal to it leaves the work tables of BLKSHP2 alone). No rule resets them.

#include <cstdint>

namespace model {

/// Rules of SHAPE2D: quadrilateral 3 x 3, 2 x 2 and 4 x 4, triangle 7 and 16 points.
inline constexpr int SHAPE2D_RULES = 5;

/// One rule's tables, [point][node] 0-based: the values already rounded to 4-byte reals, the
/// local derivatives, and the corner functions of the node count of its first request.
struct Shape2dRuleTable {
    bool built = false;
    int32_t ncn = 0;  ///< node count of the request that built the table
    float v[16][8] = {};
    double dx[16][8] = {};
    double de[16][8] = {};
    float l[16][4] = {};
    double lx[16][4] = {};
    double le[16][4] = {};
};

struct Shape2dCache {
    Shape2dRuleTable rules[SHAPE2D_RULES];
    /// Arguments of the previous request; -1 before the first. Only SHAPE2D writes the work
    /// tables, so after a request they hold exactly that request's copy until the next request.
    int32_t last_ncn = -1;
    int32_t last_ngp = -1;
};

extern Shape2dCache SHAPE2D_CACHE;

}  // namespace model
