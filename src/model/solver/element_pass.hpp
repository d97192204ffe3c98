#pragma once
// The element pass of the geometry mode for the layers above the solver: the plan areas of plane
// elements computed side by side on the worker threads (parallel/elempass.cpp).

#include <cstdint>
#include <vector>

namespace model {

/// COEF2 in geometry mode (MODE 0) for each element of `elements` in turn (each a COEF2 element,
/// each once), the areas computed on the worker threads: leaves what those calls leave.
void coef2_areas(const std::vector<int32_t>& elements);

}  // namespace model
