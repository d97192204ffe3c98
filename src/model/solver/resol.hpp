#pragma once
// Re-solution of a pass with the factorisation that FRONT left in memory: new right-hand
// sides only.

#include <cstdint>

#include "model/solver/front.hpp"

namespace model {

/// Solves the system of the current pass `NPS` again for new right-hand sides, re-using the
/// stored factorisation of step `IRESL`(NPS). Calls every element routine with MODE (right-hand
/// sides only), reduces with the stored pivot columns and back-substitutes with the stored rows.
/// [in,out] `R1`(0..NSZF, 1..NQG): right-hand sides in, corrections out.
/// Stops with 8130 when the factorisation in memory is not the one of this pass and step
/// (another pass's, none at all, or one of another equation count).
/// `element` is the routine called for each element, as for FRONT.
void RESOL(int32_t& MODE, ElementRoutine element = element_coefs);

/// Whether the factorisation in memory may serve pass `nps` for the step `iresl` it asks to
/// re-use (RESOL stops with 8130 when it may not).
bool factor_is_usable(int32_t nps, int32_t iresl);

}  // namespace model
