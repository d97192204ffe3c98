#pragma once
// The model's calls of the frontal solver and its re-solution: the one point that decides what
// runs them, the accelerator (parallel/accelerator.hpp) unless a Reference guard lives, else
// FRONT or RESOL alone. Both give the same bits. And the geometry pass's plan areas of plane
// elements, computed side by side (parallel/element_pass.hpp).

#include <cstdint>
#include <vector>

#include "model/solver/front.hpp"

namespace model {

/// FRONT(MODE) with element routine `element`, by the accelerator or by FRONT alone.
void solve_front(int32_t& MODE, ElementRoutine element = element_coefs);

/// RESOL(MODE) with element routine `element`, by the accelerator or by RESOL alone.
void solve_resol(int32_t& MODE, ElementRoutine element = element_coefs);

/// COEF2 in geometry mode (MODE 0) for each element of `elements` in turn (each a COEF2 element,
/// each once), the plan areas computed on the worker threads: leaves what those calls leave.
void plane_areas(const std::vector<int32_t>& elements);

}  // namespace model
