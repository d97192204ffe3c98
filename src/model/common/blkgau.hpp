#pragma once
// Block BLKGAU: the 4-point Gauss-Legendre rule (constants).

#include "model/common/arrays.hpp"

namespace model {

struct Blkgau {
    Array1<float, 4> GPT4{{0.0694319f, 0.3300095f, 0.6699905f, 0.9305682f}};  ///< abscissae on 0..1, 1-based
    Array1<float, 4> GWT4{{0.3478548f, 0.6521451f, 0.6521451f, 0.3478548f}};  ///< weights for -1..1, 1-based
};

extern Blkgau BLKGAU;

}  // namespace model
