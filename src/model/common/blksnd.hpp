#pragma once
// Block BLKSND: sand parameters, capacities and per-node sand values.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blksnd {
    Array1<int32_t, 2> ISANDC;  ///< first and last size-class slot of the last SAND line
    float SGSAND = 0.0f;        ///< specific gravity of the sand
    float CLDEP = 0.0f;         ///< deposition coefficient of the SAND line
    float CLERO = 0.0f;         ///< erosion coefficient of the SAND line
    Array1<float, 20> DSAND;    ///< class diameters, mm (class slot 1..20)
    float RHOWS = 0.0f;         ///< water density of the sand formulas (1000), kg/m3
    float GRAV = 0.0f;          ///< acceleration of gravity
    float VISC = 0.0f;          ///< bed Manning coefficient of the SAND line
    float D50S = 0.0f;          ///< median diameter, mm
    float D90S = 0.0f;          ///< 90th-percentile diameter, mm
    int32_t SMODE = 0;          ///< capacity formula 1..3
    float SCAPMX = 0.0f;        ///< cap of every capacity
    float SNDW2 = 0.0f;         ///< grain shape factor
    float SNDW1 = 0.0f;         ///< sand porosity
    Array1<float, MNP> VISCN;   ///< kinematic viscosity per node, m2/s
    Array1<float, MNP + 1, 0>
        SNDREL;                    ///< sand capacity per bottom node 1..MNP, ppm; index 0 the sand fall velocity, m/s
    float SNDW3 = 0.0f;            ///< d35, mm
    Array1<float, MSNDC> SANDCAP;  ///< capacity per class slot 1..5 (concentration fraction)
    Array1<float, MNP> SEDIS;      ///< sand available in the bed per bottom node (a thickness)
    Array1<float, MNP> BEDEL;      ///< bed elevation of the sand bed per node
    Array1<float, MNP> SNDSET;     ///< sand exchange coefficient per node, m/s (not positive)
    Array1<float, MNP> SNDSRC;     ///< sand exchange source per node, g/m2/s
    Array1<float, MNP> SEDR;       ///< accumulated sand-bed change per bottom node, m; reset to 0 each call
    Array1<float, MNP> previous_sand_rate;  ///< the last step's sand exchange rate per bottom node, kg/m3/s
    Array1<int32_t, MNP> SNDFLG;            ///< sand flag per node; reset to 1 each call
    int32_t NSCLS = 0;  ///< sand size classes counted over the SAND lines; the constituent reader resets it each call
};

extern Blksnd BLKSND;

}  // namespace model
