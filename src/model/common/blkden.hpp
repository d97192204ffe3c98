#pragma once
// Block BLKDEN: density, density-gradient dispersion and the tidal means.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkden {
    int32_t IDENSF = 0;            ///< 1 once the salinity-based density has been computed
    Array1<double, MNP> DENSR;     ///< relative density per node (default 0.9971262216567993)
    Array1<float, MEL> DGA;        ///< density-gradient dispersion coefficient per material type (default 0)
    Array1<float, MEL> DGB;        ///< density-gradient dispersion exponent per material type (default 0)
    Array1<float, MEL> DGT;        ///< transverse share per material type (default 1.0)
    Array1<float, MEL> DGMAX;      ///< cap of the dispersion per material type (default 0)
    Array1<float, MEL> USTAR_MIN;  ///< minimum shear velocity per material type (default 1.0)
    int32_t LDGRAV = 0;            ///< nonzero when a DGRAV card was read: tidally averaged velocities are kept
    Array1<float, MNP> UAVG;       ///< tidally averaged current speed per node
    Array1<float, MNP> VAVG;       ///< companion of UAVG, always 0
    float TIM_FIRST = 0.0f;        ///< time of the first record of the current averaging window, hours
    float TIM_LAST = 0.0f;         ///< time of the last record of the averaging window, hours
    float TIM_AVG = 0.0f;          ///< time of the current average, hours
    int32_t IUAVG = 0;             ///< averaging channel (123)
    int32_t NPAVG = 0;             ///< node count of the averaging
};

extern Blkden BLKDEN;

}  // namespace model
