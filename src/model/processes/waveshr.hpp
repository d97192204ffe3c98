#pragma once
// Bed shear of wind waves, and its wind-wave formulas one node at a time.

namespace model {

/// Adds the bed shear of wind waves to TAUB [in, out] at every node of an element whose material
/// type has wind (WINDM > 0.01): the largest orbital velocity over the node's elements and its
/// friction factor, capped at 0.6 N/m2 in water of 2 m or less.
void WAVESHR();

/// Wave-stress factor U_A (m/s) of wind speed W (m/s).
float wave_stress_factor(float W);

/// Deep-water, fetch-limited wave height H [out] (m) and period T [out] (s) from the
/// wave-stress factor UA (m/s) and the fetch F.
void WAVEDP(float UA, float F, float& H, float& T);

/// Shallow-water wave height H [out] (m) and period T [out] (s) from the fetch F, the wind
/// speed W (m/s) and the depth D (m).
void WAVESH(float F, float W, float D, float& H, float& T);

/// Wave length (m) of period T (s) in depth D (m) from the dispersion relation, iterated from
/// the shallow-water length until two iterates differ by at most 5 %.
float wave_length(float D, float T);

/// Near-bed orbital velocity UB [out] (m/s) and wave friction factor FW [out] at one node: wind
/// speed W, fetch F, depth D (already at least 0.1 m), bed roughness KS (m) and the water's
/// kinematic viscosity VISC (m2/s).
void WAVEBS(float W, float F, float D, float KS, float VISC, float& UB, float& FW);

}  // namespace model
