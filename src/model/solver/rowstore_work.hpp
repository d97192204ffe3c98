#pragma once
// Work array of the solver's row store: the right-hand sides of one solve, row by row with the
// members of a row side by side. Every solve fills it before it reads it; nothing in it lasts
// from one solve to the next, so no rule resets it. The solver's own (solver_state.cpp).

#include <cstddef>
#include <cstdint>

#include "model/common/param.hpp"

namespace model {

/// Rows 0..NSZF + 1 of S lanes each (S the member count rounded up to a multiple of four),
/// 64-byte aligned for the vector loops.
struct RowStoreWork {
    alignas(64) float x[(MEQ + 2) * MQL]{};
    /// Per row 1..NSZF, the times the back-substitution made its value (at most 2); row 0
    /// marks a value made outside them.
    uint8_t seen[MEQ + 1]{};
    /// Per stored equation m, the values made so far by equations m and later of the
    /// back-substitution that are not ±0 in every lane (made[NEQB + 1] is 0).
    int32_t made_nonzero[MEQ + 2]{};
};

extern RowStoreWork ROWSTORE_WORK;

}  // namespace model
