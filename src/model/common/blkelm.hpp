#pragma once
// Block BLKELM: front positions and equation numbers of the current element's unknowns.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkelm {
    Array1<int32_t, MEU> LDST;     ///< front position of each unknown of the current element
    Array2<float, MEU, 8> ELWORK;  ///< element work vectors (local unknown, vector 1..8)
    Array1<int32_t, MEU> NK;       ///< signed equation numbers of the element's unknowns
    Array1<float, MQL> QR;  ///< right-hand sides of the pivot equation divided by the pivot, per member of the pass
};

extern Blkelm BLKELM;

}  // namespace model
