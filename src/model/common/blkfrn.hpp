#pragma once
// Block BLKFRN: the front of the frontal solver.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkfrn {
    Array2<float, MFRNT, MFRNT> EQ;  ///< front matrix (front row, front column), 1-based
    Array1<int32_t, MFRNT> LHED;     ///< equation at each front position
    Array1<float, MFRNT> ROWP;       ///< pivot row
    Array1<float, MFRNT> COLP;       ///< pivot column
    int32_t LPIV = 0;                ///< position of the pivot chosen last (0: none); kept between calls
    float PIVOT = 0.0f;              ///< its diagonal entry (0 when LPIV is 0); kept between calls
};

extern Blkfrn BLKFRN;

}  // namespace model
