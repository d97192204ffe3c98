#pragma once
// The material number of an element, which selects its diffusion data and rates.

#include <cstdint>
#include <string_view>

namespace model {

/// Material number of element N: `IMAT`(N) mod 100.
int32_t material_of(int32_t N);

/// Ends the run in `routine` for element N, whose material code leaves material type 0 (a whole
/// hundred), which has no diffusion data: "ERROR -- element N has material code ...", then
/// "STOP in <routine>", on the listing and the console; exit status 1.
[[noreturn]] void no_diffusion_material(std::string_view routine, int32_t N);

}  // namespace model
