/*
 * Reduces material codes to their type and ends the run for a type without diffusion data.
 */
#include "model/solver/material.hpp"

#include <string>

#include "model/common/blknod.hpp"
#include "model/common/input_stop.hpp"

namespace model {

// 203 gives 3 and 200 gives 0; a negative code stays negative.
int32_t material_of(int32_t N) { return BLKNOD.IMAT(N) % 100; }

void no_diffusion_material(std::string_view routine, int32_t N) {
    input_error(routine, "element " + std::to_string(N) + " has material code " + std::to_string(BLKNOD.IMAT(N)) +
                             ": material type 0 has no diffusion data");
}

}  // namespace model
