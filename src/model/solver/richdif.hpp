#pragma once
// Stratified vertical diffusivity along the vertical lines of the layered network.

namespace model {

/// Node densities and the vertical eddy diffusivity of diffusion option 4.
/// [out] `RHO`(1..NP): `DENSAL2` of the salinity constituent, else `DENTEM` of the temperature
/// constituent, else 1001.04 (kg/m3). [out] `EZ` (m2/s) of every node of every vertical line
/// (surface node n <= `NPSURF` with `NBELOW`(n) not 0, and its `NDEP`(n) - 1 nodes below): the
/// profile E0 = (`EDDY1` + `EDDY2` zeta + `EDDY3` zeta^2) D3 Zr (zeta the node's height above the
/// bed over the reference depth Zr = `ELEV` - `AO`(n), D3 the Z diffusion of the material of the
/// first active element), divided by 1 + 37 Ri^2 for a gradient Richardson number Ri >= 0 and
/// multiplied by 200 for Ri < 0. Gradients are differences between the node's neighbours in its
/// line (one-sided at the ends), scaled from the reference column to the present depth `DEP`(n)
/// (at least 0.001); two neighbours at one elevation give Ri = 0. Other nodes keep their `EZ`.
void RICHDIF();

/// The Z diffusion coefficient D3 of RICHDIF's profile, one value for every line: `DIFF`(m, 3)
/// of the material m = `IMAT` mod 100 of the first active element (0 without one); a material
/// type 0 there ends the run.
float richdif_coefficient();

}  // namespace model
