#pragma once
// Per-element arrays kept outside the blocks.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// Position of each element in ELORD, 1-based.
extern Array1<int32_t, MEL> ELPOS;
/// Work marks per element of the two-dimensional element routine (2-byte field), 1-based.
extern Array1<int32_t, MEL> MARK2;

}  // namespace model
