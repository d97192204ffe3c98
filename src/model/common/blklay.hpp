#pragma once
// Block BLKLAY: layer fractions of the layered nodes.

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blklay {
    Array2<float, MLAY, NALYM>
        LAYFR;  ///< thickness of layer k at node n as a fraction of the depth (node 1..6800, layer 1..8); reset to 1.0
};

extern Blklay BLKLAY;

}  // namespace model
