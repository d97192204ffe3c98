#pragma once
// Block BLKSOL: equation bookkeeping and right-hand sides of the solver.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blksol {
    Array1<int32_t, MEQ> NLOC;    ///< front position of each equation (0 = not in the front)
    Array1<int32_t, MEQ> LASTEL;  ///< element of the equation's last appearance
    Array2<float, MEQ + 1, MQL, 0, 1>
        R1;  ///< right-hand sides in, corrections out (equation 0..100000, member of the pass); row 0 collects nodes without an equation
    Array2<float, MEQ, MQL>
        R1SAVE;  ///< right-hand sides per constituent after the step's loads (equation, constituent)
};

extern Blksol BLKSOL;

}  // namespace model
