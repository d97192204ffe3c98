#pragma once
// Block BLKFRN: the front of the frontal solver.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkfrn {
    Array2<float, MFRNT, MFRNT> EQ; ///< front matrix (front row, front column), 1-based
    Array1<int32_t, MFRNT> LHED;    ///< equation at each front position
    Array1<float, MFRNT> ROWP;      ///< pivot row
    Array1<float, MFRNT> COLP;      ///< pivot column
};

extern Blkfrn BLKFRN;

}  // namespace model
