#pragma once
// Block BLKBED: bed thickness and diffusion per material type, node boundary flags.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkbed {
    Array1<float, MMAT + 1, 0> BEDTHK;  ///< bed thickness per material type 0..100
    Array1<float, MMAT + 1, 0> BEDDIF;  ///< bed diffusion per material type 0..100
    int32_t IBEDACT = 0;                ///< 1 when some bed thickness is positive
    Array1<int32_t, MNP> BCFLAG;        ///< 1 when the node has node boundary values; cleared each call
};

extern Blkbed BLKBED;

}  // namespace model
