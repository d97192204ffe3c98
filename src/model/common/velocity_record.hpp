#pragma once
// One record of the hydrodynamic model's velocity file as it stands on file, shared by the
// velocity-file reader and the blocks that keep records from one step to the next.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model::velfile {

/// One record as it stands on file (no scaling). The values a layout lacks are 0: the short
/// layout has no w, salinity, temperature or sixth value, the long layout no level values.
struct Record {
    float T = 0.0f;             ///< record time, hours
    int32_t NP = 0;             ///< node count of the record
    int32_t NDF = 0;            ///< values per node (long layout; 0 in the short one)
    int32_t NE = 0;             ///< element count (long layout; 0 in the short one)
    int32_t year = 0;           ///< year of the record (0 when read without the year)
    Array2<float, 6, MNP> vel;  ///< (1 u, 2 v, 3 w, 4 salinity, 5 temperature, 6 sixth; node)
    Array1<float, MNP> depth;   ///< water depth per node
    Array1<float, MNP> rate;    ///< rate of change of the depth per node
    Array1<float, MNP> level;   ///< level values per node (short layout)
};

}  // namespace model::velfile
