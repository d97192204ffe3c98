#pragma once
// Block BLKCCL: continuity lines and small work words.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkccl {
    Array2<int32_t, MCCL, MCCLN> LINE; ///< node numbers of each continuity line (line 1..40, position 1..96)
    Array1<int32_t, MCCL> LMT;         ///< node count of each continuity line 1..40
    Array1<float, 14> SUNGEO;          ///< solar-geometry work
    int32_t JTMP = 0;                  ///< work word
    float XTMP1 = 0.0f;                ///< work word
    float XTMP2 = 0.0f;                ///< work word
};

extern Blkccl BLKCCL;

}  // namespace model
