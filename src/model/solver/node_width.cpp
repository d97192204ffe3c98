#include "model/solver/node_width.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"

namespace model {

float node_width(int32_t n) {
    const Blknod& nod = BLKNOD;
    // The reference depth at the node is taken as at least 0.001 (a bed at the reference surface).
    float zr = BLK1.ELEV - nod.AO(n);
    if (zr < 0.001f) zr = 0.001f;
    return nod.WIDTH(n) + (nod.SS1(n) + nod.SS2(n)) * (float(BLKXYZ.ZNODE(n)) - nod.AO(n)) * nod.DEP(n) / zr;
}

}  // namespace model
