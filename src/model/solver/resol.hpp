#pragma once
// Re-solution of a pass with the factorisation that FRONT left in memory: new right-hand
// sides only.

#include <cstdint>

#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/solver/front.hpp"

namespace model {

/// Solves the system of the current pass `NPS` again for new right-hand sides, re-using the
/// stored factorisation of step `IRESL`(NPS). Calls every element routine with MODE (right-hand
/// sides only), reduces with the stored pivot columns and back-substitutes with the stored rows.
/// [in,out] `R1`(0..NSZF, 1..NQG): right-hand sides in, corrections out.
/// Stops with 8130 when the factorisation in memory is not the one of this pass and step
/// (another pass's, none at all, or one of another equation count).
/// `element` is the routine called for each element, as for FRONT.
/// The re-solution alone, on `R1` and the buffer; the model calls it through solve_resol
/// (solve.hpp), which hands the call to the accelerator unless a Reference guard lives.
void RESOL(int32_t& MODE, ElementRoutine element = element_coefs);

/// Whether the factorisation in memory may serve pass `nps` for the step `iresl` it asks to
/// re-use (RESOL stops with 8130 when it may not).
bool factor_is_usable(int32_t nps, int32_t iresl);

/// One RESOL call as its steps see it.
struct ResolCall {
    int32_t nps = 0;       ///< the pass `NPS`
    int32_t nszf = 0;      ///< its equations `NSZF`
    int32_t nqg = 0;       ///< its right-hand sides `NQG`
    int32_t block = 1;     ///< the block to re-use
    bool usable = false;   ///< the factorisation in memory is this pass's and step's
    float t_entry = 0.0f;  ///< time of entry
    float t_el0 = 0.0f;    ///< start of the element span
};

/// The entry of a RESOL call: the start time, the buffer-file channel `IBUFU`, `NEQB` = 0, the
/// check of the factorisation in memory, the start of the element span.
ResolCall resol_entry();

/// The console line of an `ELORD` entry 0 at position i of the element loop.
void note_order_gap(int32_t i);

/// The element loop of RESOL: `call(N)` for each active element in the order `ELORD`; an entry
/// 0 writes its console line and the loop goes on.
template <class Call>
void resol_elements(Call&& call) {
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) {
            note_order_gap(i);
            continue;
        }
        if (BLKNOD.IMAT(N) > 0) call(N);
    }
}

/// After the element loop of call r: XRED stops the run (8130) unless
/// the factorisation in memory is usable.
void resol_check(ResolCall& r);

/// The timing lines of the forward section of call r, whose element span ended at t_el1.
void list_resol_section(const ResolCall& r, float t_el1);

}  // namespace model
