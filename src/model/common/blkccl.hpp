#pragma once
// Block BLKCCL: continuity lines and small work words.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// Site and day geometry of the heat budget: the site constants are set at its first step in
/// every model call, the day values then and at the first part of each new day.
struct SunGeometry {
    int32_t ISET = 0;    ///< 1 once the site constants of this model call are set
    float PHI = 0.0f;    ///< latitude, radians
    float DLONG = 0.0f;  ///< (XLONG - STDMER) / 15, hours
    float ISC = 0.0f;    ///< solar constant per hour (BTU/ft2 or kJ/m2)
    float PFAC = 0.0f;   ///< pressure factor of the site elevation
    float R2 = 0.0f;     ///< squared earth-sun distance factor of the day
    float DECL = 0.0f;   ///< declination of the day, radians
    float EQT = 0.0f;    ///< equation of time of the day, hours
    float TSR = 0.0f;    ///< sunrise, clock hour
    float TSS = 0.0f;    ///< sunset, clock hour
};

struct Blkccl {
    Array2<int32_t, MCCL, MCCLN> LINE;  ///< node numbers of each continuity line (line 1..40, position 1..96)
    Array1<int32_t, MCCL> LMT;          ///< node count of each continuity line 1..40
    SunGeometry SUNGEO;                 ///< solar geometry of the heat budget
    int32_t JTMP = 0;                   ///< work word
    float XTMP1 = 0.0f;                 ///< work word
    float XTMP2 = 0.0f;                 ///< work word
};

extern Blkccl BLKCCL;

}  // namespace model
