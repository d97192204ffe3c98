#include "model/solver/elgeom.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"
#include "model/solver/coef1.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/solve.hpp"

namespace model {

namespace {

// The active one- and two-dimensional elements, of eight nodes at most. Inactive elements
// (code 0 or less) and the special elements above 900 get no geometry here; a network read from
// a file holds volume elements too, whose plan areas come from their surface faces.
bool takes(int32_t N) {
    const int32_t imat = BLKNOD.IMAT(N);
    return imat > 0 && imat <= 900 && BLKNOD.NCORN(N) <= 8;
}

// The elements ELGEOM takes, when every one of them is a COEF2 element (none is empty).
std::vector<int32_t> area_elements() {
    std::vector<int32_t> v;
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        if (!takes(N)) continue;
        if (BLKNOD.NCORN(N) < 6) return {};
        v.push_back(N);
    }
    return v;
}

// A plane element of no area (all its nodes at one point, or on one line) or of negative area
// (its nodes in clockwise order) gives no usable integrals: the run ends, naming it.
void check_areas() {
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        if (!takes(N) || BLKNOD.NCORN(N) < 6) continue;
        const float area = BLKNOD.AREA(N);
        if (area > 0.0f && std::isfinite(area)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "ELEMENT %d HAS AN AREA THAT IS NOT POSITIVE: %.7G", int(N), double(area));
        input_error("ELGEOM", text);
    }
}

}  // namespace

void ELGEOM() {
    // Plane elements alone: their areas are independent of each other.
    const std::vector<int32_t> plane = area_elements();
    if (!plane.empty()) {
        plane_areas(plane);
        check_areas();
        return;
    }
    int32_t mode = 0;
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        if (!takes(N)) continue;
        if (BLKNOD.NCORN(N) >= 6) {
            COEF2(N, mode);
        } else {
            const int32_t n1 = BLKNOD.NOP(N, 1);
            const int32_t n3 = BLKNOD.NOP(N, 3);
            // An element without a node in slot 1 or 3 (an inactive one, a two-node one) has
            // no direction to take; it keeps the angle it was given.
            if (n1 > 0 && n3 > 0 && n1 <= int32_t(MNP) && n3 <= int32_t(MNP))
                BLKNOD.TH(N) =
                    float(std::atan2(BLKXYZ.CORD(n3, 2) - BLKXYZ.CORD(n1, 2), BLKXYZ.CORD(n3, 1) - BLKXYZ.CORD(n1, 1)));
            COEF1(N, mode);
        }
    }
    check_areas();
}

}  // namespace model
