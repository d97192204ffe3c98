#pragma once
// Algae and coliform terms of the point-source routine.

#include <cstdint>

#include "model/processes/wqsrc.hpp"

namespace model {

/// Algae constituent k at point p: growth on light, nitrogen and phosphate, respiration and
/// settling, and the exchanges with the organic nitrogen, NH3, NO3, organic phosphorus, PO4
/// and DO constituents. No terms in bed mode.
void ALGSRC(int32_t k, const SrcPoint& p);

/// Coliform constituent k at point p: dark decay by the T90 time `T90DARK`, light decay by
/// `COLLIT`, and settling. No terms in bed mode.
void coliform_terms(int32_t k, const SrcPoint& p);

}  // namespace model
