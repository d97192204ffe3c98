#pragma once
// Block BLKLOD: element loads, masses and volumes.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blklod {
    Array1<float, MEL> ELOAD;                ///< load term of the PELO inflows per element
    float DSET = 0.0f;                       ///< drying depth of the C3 card (read and printed only)
    float DSETD = 0.0f;                      ///< wetting depth of the C3 card (read and printed only)
    int32_t IDSWT = 0;                       ///< wet/dry frequency of the C4 card (read and printed only)
    Array2<float, MEL, MQL> ELLOAD;          ///< element loads (element, constituent)
    Array1<float, MEL> AREA2;                ///< element integral of the element routines (volume for loads)
    Array1<float, MEL> AREA3;                ///< second element integral of the element routines
    Array2<double, MEL, MQL> EMASS;          ///< element mass (element, constituent)
    Array2<double, MEL, MQL> EMASS2;         ///< second element mass (element, constituent)
    Array1<double, MQL> EMTOT;               ///< total mass per constituent
    Array2<float, MEL, MQL + 1, 1, 0> EVOL;  ///< element area or volume (column 0) and source per constituent 1..20
    Array1<int32_t, MEL> LAYREF;             ///< head element's first member of the element's vertical column
    Array1<int32_t, MEL> NLAYR;              ///< member count of the element's vertical column
    Array1<int32_t, MEL> ELWK3;              ///< work
    Array1<float, MEL> EINFL;                ///< element inflow
    Array1<float, MEL> EVAPR;                ///< evaporation or rain rate per element
};

extern Blklod BLKLOD;

}  // namespace model
