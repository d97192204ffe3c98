#pragma once
// Block BLKTIM: time, met values per material type, switches, PELO inflows.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blktim {
    float DAYOFY = 0.0f;           ///< day of the year; model time in hours is TET + (DAYOFY - 1) * 24
    float HOUR = 0.0f;             ///< hour of the day of the heat budget
    int32_t IYR = 0;               ///< year
    Array1<float, MMAT> SOLARQ;    ///< short-wave energy of the step per material type 1..100
    Array1<float, MMAT> ATMLWQ;    ///< atmospheric long-wave energy of the step per material type 1..100
    Array1<float, MMAT> DRYBULB;   ///< dry-bulb air temperature per material type 1..100
    Array1<float, MMAT> WETBLB;    ///< wet-bulb air temperature per material type 1..100
    Array1<float, MMAT> CLOUD;     ///< cloud cover (fraction) per material type 1..100
    Array1<float, MMAT> WIND;      ///< wind speed per material type 1..100
    Array1<float, MMAT> AE;        ///< constant of the evaporation wind function per material type 1..100
    Array1<float, MMAT> BE;        ///< slope of the evaporation wind function per material type 1..100
    Array1<float, MMAT> ABSORP;    ///< dust absorption per material type 1..100
    Array1<float, MMAT> ATMPR;     ///< atmospheric pressure per material type 1..100
    int32_t METSW = 0;             ///< unit system of the met data: 0 English, 1 metric
    int32_t METMODE = 0;           ///< met-data source: 2 met file, 0 time series in the constituent file
    float DAYLEN = 0.0f;           ///< day length, hours
    Array1<float, MMAT> SOLARRAD;  ///< measured solar radiation per material type 1..100 (-1 = compute)
    Array1<float, MMAT> VAPRPRES;  ///< measured vapour pressure per material type 1..100 (-1 = compute)
    int32_t NDF = 0;               ///< values per node of the hydrodynamic block (6)
    int32_t IVREC = 0;             ///< record state of the velocity input
    int32_t KTMP = 0;              ///< work word
    float TRANS = 0.0f;            ///< 1.0 for a step with DELT not 0, else 0.0
    float ALPHA = 0.0f;            ///< time-weighting factor 2.0
    int32_t IDIFF = 0;             ///< diffusion option 0..5 of the C1 card
    int32_t IBCW = 0;              ///< work word
    int32_t IHOOK = 0;             ///< step-hook switch; nothing sets it (stays 0)
    float TSTART = 0.0f;           ///< starting hour of the C0 card
    int32_t IUZQK = 0;             ///< channel of the constituent-definition file
    int32_t ICNSV = 0;             ///< conservative switch of the C1 card
    int32_t INOTR = 0;             ///< no-transform switch of the C1 card
    int32_t LVNOTE = 0;            ///< 1 once the listing notes that vertical slices keep the untransformed equation
    int32_t IUGRF = 0;             ///< channel of the graph (load) input file (0 = none)
    int32_t LHEAT = 0;             ///< channel of the heat-budget diagnostic file (0 = none)
    int32_t IPELO = 0;             ///< channel of the PELO data set (0 = none)
    Array2<float, MEL, MQL + 1, 1, 0>
        QPELO;  ///< PELO inflow per element (index 0) and inflow concentration per constituent 1..20
};

extern Blktim BLKTIM;

}  // namespace model
