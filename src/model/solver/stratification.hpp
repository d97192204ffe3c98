#pragma once
// The reduction of the vertical diffusion in stably stratified water.

namespace model {

/// Factor on the vertical diffusion coefficient from r = (d rho/dz)/rho (1/m): 1 when r >= 2.0e-7;
/// else, with x = -0.3048 r, max(0.05, 6.888e-5 x^-0.7) when x > 1.1335e-6, else 1.
/// In 4-byte arithmetic (the width-averaged vertical elements).
float stratification_factor(float r);
/// The same factor with x and its power formed in 8-byte arithmetic (the three-dimensional
/// elements).
float stratification_factor_8(float r);

}  // namespace model
