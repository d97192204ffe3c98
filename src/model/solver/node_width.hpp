#pragma once
// The channel width at a node of a one-dimensional column.

#include <cstdint>

namespace model {

/// Channel width of a one-dimensional column node at its height: the trapezoid of the reference
/// column (bed to `ELEV`) mapped onto the present depth,
/// `WIDTH` + (`SS1` + `SS2`) (z - `AO`) `DEP` / (`ELEV` - `AO`) (m), the reference depth
/// `ELEV` - `AO` taken as at least 0.001.
float node_width(int32_t n);

}  // namespace model
