#pragma once
// What an element routine of a solution pass reads of the run, the pass and the element before
// its first integration point.

#include <cstdint>

#include "model/common/blkcon.hpp"

namespace model {

/// The settings of the current pass (MODE 1, 2 or 3) for element N, read once per element.
struct PassSettings {
    int32_t nqal;   ///< `NQAL`: constituents
    int32_t nqg;    ///< `NQG`: members of the pass
    int32_t first;  ///< `IQLST`(`NPS`, 1): the first member (negative: its rate enters the matrix)
    bool matrix;    ///< whether the pass builds the matrix (MODE not 2)
    int32_t idiff;  ///< `IDIFF`: diffusion option
    int32_t inotr;  ///< `INOTR`: 1 the untransformed equation
    int32_t icnsv;  ///< `ICNSV`: form of the volume-change term
    float trans;    ///< `TRANS`
    float altm;     ///< `ALTM` (1/s)
    float elev;     ///< `ELEV`: the reference surface
    float evapr;    ///< `EVAPR`(N): evaporation of the element
    float einfl;    ///< `EINFL`(N): inflow of the element

    /// The first member's first-order rate `DKR` as the matrix takes it (1/s): 0 unless its
    /// `IQLST` entry is negative. Read after the point's source terms.
    float first_rate() const { return first < 0 ? BLKCON.DKR(-first) : 0.0f; }
};

/// The settings of the pass of MODE for element N.
PassSettings pass_settings(int32_t N, int32_t MODE);

}  // namespace model
