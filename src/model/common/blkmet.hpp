#pragma once
// Block BLKMET: met records of the met reader (current and next record per met set).

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// What the met reader keeps per met file.
struct MetSet {
    Array1<int32_t, 10> TYPES; ///< material types that take this file's values (0 = unused slot), 1-based
    float AE = 0.0f;           ///< evaporation constant of the EV card (not interpolated)
    float BE = 0.0f;           ///< evaporation slope of the EV card (not interpolated)
    float DAY = 0.0f;          ///< day of the latest record
    float HOUR = 0.0f;         ///< hour of the latest record
    float TE = 0.0f;           ///< time of the earlier record, hours into the year
};

struct Blkmet {
    Array3<float, 10, 2, MMAT> METTAB; ///< met records (value 1..10, record 1 latest / 2 earlier, met set or material type 1..100)
    int32_t IUMET = 0;                 ///< channel of the met file (0 = none)
    Array1<MetSet, MMETF> METSET;      ///< per met file 1..25: its material types and coefficients
    Array1<int32_t, MMAT> IHBPRT;      ///< 1 when the heat-budget line was written this step, per material type 1..100
    Array1<float, MMAT> METWK;         ///< work, 1-based
};

extern Blkmet BLKMET;

}  // namespace model
