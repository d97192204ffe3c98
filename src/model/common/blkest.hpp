#pragma once
// Block BLKEST: element matrix and right-hand sides; boundary values per node.

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkest {
    Array2<float, MEU, MEU> ESTIFM;  ///< element matrix (row, column), 1-based
    Array1<float, MEU> EVEC;         ///< element work vector
    Array2<float, MEU, MQL> F;       ///< element right-hand sides (local unknown, member of the pass)
    Array2<float, MNP, MQL> BCV;     ///< boundary values (node, constituent); columns 1..NQAL reset each call
};

extern Blkest BLKEST;

}  // namespace model
