#pragma once
// Block BLKSED: cohesive sediment bed, sediment properties, element-reordering switch.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blksed {
    float FRMASS = 0.0f;  ///< fraction of return mass of the C2 card
    Array2<float, MNP, MIBLAY + 1, 1, 0>
        BLTAU;  ///< initial bed layers: critical shear (node, layer 1..6); column 0 the layer count
    Array2<float, MNP, MIBLAY + 1, 1, 0> BLERO;  ///< initial bed layers: erosion rate (node, layer 0..6)
    Array2<float, MNP, MIBLAY + 1, 1, 0> BLDEN;  ///< initial bed layers: density (node, layer 0..6)
    Array2<float, MNP, MIBLAY + 1, 1, 0> BLTHK;  ///< initial bed layers: thickness, m (node, layer 0..6)
    Array1<int32_t, MNP> NLAYN;                  ///< deepest deposited layer holding sediment, per surface node
    Array1<float, MNP> BLMAS;                    ///< total thickness of the deposited layers per surface node, m
    /// Deposited bed per surface node: columns 1..NLAYT layer thicknesses (m, layer 1 on top),
    /// 8..7+NLAYT the layers' critical shears, 15 the deposit waiting to be placed and 16 the
    /// deposit of the last step (kg/m2).
    Array2<float, MNP, MBLAY> THKLAY;
    Array1<float, MNP> VDEPR;    ///< deposition velocity per node, m/s
    Array1<float, MNP> TAUB;     ///< bed shear stress per node, N/m2
    Array1<float, MNP> WSNOD;    ///< settling velocity of the cohesive sediment per node, m/s
    Array1<float, MNP> ERATE1;   ///< mass-erosion source per node, g/m2/s
    Array1<float, MNP> USTAR;    ///< shear velocity per node, m/s
    Array1<float, MNP> ERATE2;   ///< surface-erosion source per node, g/m2/s
    float ZROUGH = 0.0f;         ///< bed roughness height, m
    float VKARM = 0.0f;          ///< von Karman constant
    int32_t IWSOPT = 0;          ///< settling law: 1 constant, 2 concentration-dependent
    float WSCON = 0.0f;          ///< constant settling velocity, m/s
    float WSC1 = 0.0f;           ///< concentration C1 below which the settling velocity is W1, g/m3
    float WSW1 = 0.0f;           ///< settling velocity W1 below C1, m/s
    float WSC2 = 0.0f;           ///< concentration C2 above which the settling velocity is W2, g/m3
    float WSEXP = 0.0f;          ///< exponent n of the law K*C^n between C1 and C2
    float WSK = 0.0f;            ///< K = W1 / C1^n
    float WSW2 = 0.0f;           ///< W2 = K * C2^n, m/s
    float DWTOP = 0.0f;          ///< dry weight of sediment in the top layer per unit area, kg/m2
    int32_t NLAYT = 0;           ///< number of deposited bed layers, 1..MLAYER
    float TAUCD = 0.0f;          ///< critical shear stress for deposition, N/m2
    float RHOW = 0.0f;           ///< density of the suspending water, kg/m3
    float RHOBT = 0.0f;          ///< bulk density of the top layer, kg/m3
    float RHOSED = 0.0f;         ///< density of the sediment mineral, kg/m3
    Array1<float, MLAYER> TAUL;  ///< critical erosion shear per layer 1..7, N/m2
    Array1<float, MLAYER> RHOL;  ///< bulk density per layer 1..7, kg/m3
    Array1<float, MLAYER> DRYL;  ///< dry density per layer 1..7, kg/m3
    Array1<float, MLAYER> THKL;  ///< nominal thickness per layer 1..7, m
    float ERMBOT = 0.0f;         ///< erosion rate constant of the bottom layer, kg/m2/s
    float VISCW = 0.0f;          ///< kinematic viscosity of the suspending water, m2/s
    Array1<float, MNP> TAUBI;    ///< bed shear stress at the start of the step per node, N/m2
    Array1<float, MEL> WINDM;    ///< wind speed per material number (WAVED lines), m/s
    Array1<float, MEL> FETCHM;   ///< fetch per material number, m
    Array1<float, MEL> MANNM;    ///< Manning coefficient per material number
    int32_t IOPDON = 0;          ///< 0 when an IOP card asks for element reordering, 1 otherwise
    float OPIOP = 0.0f;          ///< IOP value
    int32_t IREORD = 0;          ///< reordering option
};

extern Blksed BLKSED;

}  // namespace model
