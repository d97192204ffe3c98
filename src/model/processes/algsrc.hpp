#pragma once
// Algae and coliform terms of the point-source routine.

#include <cstdint>

#include "model/processes/wqsrc.hpp"

namespace model {

/// Algae constituent k at point p: growth, respiration, settling and the exchanges with the
/// nutrient and oxygen constituents. Not available in this build: stops the run.
void ALGSRC(int32_t k, const SrcPoint& p);

/// Coliform constituent k at point p: dark and light decay and settling. Not available in this
/// build: stops the run.
void coliform_terms(int32_t k, const SrcPoint& p);

}  // namespace model
