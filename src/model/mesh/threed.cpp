#include "model/mesh/threed.hpp"

#include <cstdint>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"

namespace model {
namespace {

int32_t node_depth(int32_t node) { return node > 0 ? BLKNOD.NDEP(node) : 1; }

}  // namespace

void THREED() {
    BLK1.UNSET = -1.0E20f;
    for (int32_t n = 1; n <= BLK1.MAXP; ++n) BLKNOD.NBELOW(n) = 0;
    for (int32_t e = 1; e <= BLK1.MAXE; ++e) {
        BLKLOD.ELWK3(e) = 0;
        BLKLOD.LAYREF(e) = 0;
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        if (BLKNOD.NDEP(n) > 1) {
            not_built("THREED", "a layered mesh");
        }
    }

    // Columns: every surface node of an element takes the reference elevation; corner nodes
    // are their own column's surface node.
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        BLKNOD.NOLAY(e) = 0;
        const int32_t netyp = BLKNOD.NETYP(e);
        if (BLKNOD.IMAT(e) <= 0 || netyp == 17 || netyp == 19) continue;
        int32_t n = 8;
        if (BLKNOD.NOP(e, 7) == 0) n = 6;
        if (BLKNOD.NOP(e, 6) == 0 || BLKNOD.NOP(e, 4) == 0) n = 3;
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t g = BLKNOD.NOP(e, k);
            if (g <= 0) continue;
            BLKXYZ.CORD(g, 3) = double(BLK1.ELEV);
            if (k % 2 == 1) BLKNOD.NSURF(g) = g;
        }
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        if (BLKNOD.NSURF(n) > 0) BLKNOD.NDEP(n) = 2 * BLKNOD.NDEP(n) - 1;
        else BLKNOD.NSURF(n) = -n;
    }

    // Faces: node counts and the not-layered marks (no faces without layers).
    int32_t n = 0;
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const int32_t imat = BLKNOD.IMAT(e);
        if (imat <= 0) continue;
        if (imat < 901 || imat > 999) {
            n = 8;
            if (BLKNOD.NOP(e, 8) == 0) n = 7;
            if (BLKNOD.NOP(e, 7) == 0 && BLKNOD.NOP(e, 8) == 0) n = 6;
            if (BLKNOD.NOP(e, 6) == 0) n = 5;
            if (BLKNOD.NOP(e, 4) == 0 && BLKNOD.NOP(e, 5) == 0) n = 3;
            BLKNOD.NCORN(e) = n;
        }
        const int32_t c = n == 5 ? 3 : n;
        for (int32_t k = 1; k <= c; ++k)
            if (node_depth(BLKNOD.NOP(e, k)) == 1) BLKNOD.NOLAY(e) = 1;
    }

    // The element order stays as it is; type codes of unlayered junction and special elements.
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (BLKNOD.NETYP(e) == 17) {
            if (node_depth(BLKNOD.NOP(e, 1)) <= 2) BLKNOD.NETYP(e) = 7;
            continue;
        }
        if ((BLKNOD.IMAT(e) <= 0 || BLKNOD.NOLAY(e) == 1) && BLKNOD.NETYP(e) == 18) BLKNOD.NETYP(e) = 8;
    }
    BLK1.NE3D = BLK1.NE;
}

}  // namespace model
