#pragma once
// Stratified vertical diffusivity.

namespace model {

/// Node densities and the vertical eddy diffusivity `EZ` along every vertical line
/// (diffusion option 4).
void RICHDIF();

}  // namespace model
