#pragma once
// The model's calls of the frontal solver and its re-solution: the one point that decides what
// runs them, the accelerator (parallel/accelerator.hpp) unless a Reference guard lives, else
// FRONT or RESOL alone. Both give the same bits.

#include <cstdint>

#include "model/solver/front.hpp"

namespace model {

/// FRONT(MODE) with element routine `element`, by the accelerator or by FRONT alone.
void solve_front(int32_t& MODE, ElementRoutine element = element_coefs);

/// RESOL(MODE) with element routine `element`, by the accelerator or by RESOL alone.
void solve_resol(int32_t& MODE, ElementRoutine element = element_coefs);

}  // namespace model
