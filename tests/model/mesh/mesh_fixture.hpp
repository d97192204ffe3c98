#pragma once
// Shared set-up of the mesh-input tests: the blocks as a model call leaves them before the
// geometry is read.

#include "model/common/blocks.hpp"
#include "model/common/reset.hpp"

namespace meshtest {

/// Limits, the unset marker and the node and element arrays as at the start of a call.
inline void fresh_mesh_blocks() {
    using namespace model;
    BLK1.NQAL = 0;
    BLK1.MAXP = int32_t(MNP);
    BLK1.MAXE = int32_t(MEL);
    BLK1.UNSET = -1.0E20f;
    reset_mesh_arrays();
    BLKNOD.P2A.fill(0.0f);
    BLKNOD.P2B.fill(0.0f);
}

}  // namespace meshtest
