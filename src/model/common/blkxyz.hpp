#pragma once
// Block BLKXYZ: node coordinates.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkxyz {
    int32_t NBLKS = 0;            ///< buffer blocks of the last factorisation
    Array2<double, MNP, 3> CORD;  ///< node x, y, z (node, coordinate 1..3); x and y reset to UNSET, z to 0

    /// z of node n: the third column of CORD under its other name.
    double& ZNODE(long n) { return CORD(n, 3); }
    const double& ZNODE(long n) const { return CORD(n, 3); }
};

extern Blkxyz BLKXYZ;

}  // namespace model
