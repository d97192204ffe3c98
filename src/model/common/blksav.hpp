#pragma once
// Block BLKSAV: solution saving per pass and step, vertical weights, tolerances.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blksav {
    Array2<int32_t, MSAVST, MQL>
        NRECL;  ///< first buffer record of the factorisation (step 1..24000, pass); kept between calls
    Array1<float, MSAVST> DTSAV;     ///< time step in hours saved with the factorisation of a step; kept between calls
    Array1<int32_t, MSAVST> ISVSTP;  ///< save switch recorded for a step; kept between calls
    Array1<int32_t, MQL> ISAV;       ///< save switch per pass
    Array1<int32_t, MQL> IRESL;      ///< step to re-use per pass
    Array1<int32_t, MQL> ISAVA;      ///< absolute save switch per pass
    Array1<int32_t, MQL> ISVCLR;     ///< buffers to clear per pass
    Array2<float, MQL, MNP> VWGT;    ///< vertical weights (constituent slot, node)
    Array1<int32_t, MQL> IOPT;       ///< per-iteration option; nothing sets it (stays 0)
    Array1<float, MQL> CONV;         ///< convergence tolerance per constituent
};

extern Blksav BLKSAV;

}  // namespace model
