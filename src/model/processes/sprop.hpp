#pragma once
// Cohesive-sediment properties of the constituent-definition file and the per-node viscosity.

namespace model {

/// Reads the cohesive-sediment property lines of the constituent-definition file (channel
/// IUZQK, plain fixed-column reads, not echoed) from the CSS1 line on: the settling law, the
/// von Karman constant and bed roughness, the layered-bed properties and NLAYT layer lines,
/// then the WAVED lines of wind and wave data per material type; lists them. Derives WSK and
/// WSW2 (law 2), DWTOP, DRYL and THKL. Returns with the file stepped back over the first line
/// after the WAVED lines, which is left in CARDID/CARDBUF. More than 7 layers stop with 8110;
/// a settling law other than 1 or 2, law 2 with C1 = 0, fewer than 1 layer, a layer or material
/// number outside its table, densities that give no positive dry density and a bottom layer
/// without a positive critical shear stop with "ERROR -- ...".
void SPROP();

/// Fills the kinematic viscosity VISCN(1..NP) [out], m2/s, from the temperature constituent
/// CONC(ITEMP, n) when one is carried, else with the value at 20 degrees C.
void VISCOS();

/// Dry density (kg/m3) of sediment of bulk density `bulk` (kg/m3) from RHOW and RHOSED.
float dry_density(float bulk);

}  // namespace model
