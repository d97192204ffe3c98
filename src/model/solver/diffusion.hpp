#pragma once
// Rules of the horizontal diffusion shared by the element routines: the flow-direction angle
// of the tensor, the density-gradient dispersion and the low-diffusion lines of the echo file.

#include <cstdint>

namespace model {

/// Flow-direction angle of a vector (u, v): atan2(v, u), 0 when both are 0, reduced by 3.14159
/// when it lies strictly between 1.570795 and 4.712385 (a flow and its reverse share an axis).
float flow_angle(float u, float v);

/// Density-gradient dispersion of material type m (`DGA`(m) not 0): with the relative density
/// gradient G (1/m), depth Hp (m) and tidally averaged speed ubar (m/s),
/// u* = max(`USTAR_MIN`(m), 0.03 ubar), Ri = |G GRAV Hp^2 / u*^2|,
/// D = u* Hp `DGA`(m) Ri^`DGB`(m) (0 when Ri is 0), capped at `DGMAX`(m). Returns D (m2/s).
float density_gradient_dispersion(int32_t m, float G, float Hp, float ubar);

/// Echo-file line of a low diffusion coefficient of a one-dimensional element:
/// "  Low diffusion for Elem ", N, "  Time = ", TET, " DIFX = ", difx.
void echo_low_diffusion(int32_t N, float difx);
/// Echo-file line of low diffusion coefficients of a two-dimensional element:
/// "  Low diffusion for Elem ", N, "  Time = ", TET, " DIFA = ", difa, "  DIFB = ", difb.
void echo_low_diffusion(int32_t N, float difa, float difb);

}  // namespace model
