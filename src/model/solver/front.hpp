#pragma once
// Frontal solution of one pass: element assembly into a dense front, elimination of every
// equation as soon as it is fully summed, in-memory storage of the eliminated equations and
// back-substitution, for all right-hand sides of the pass at once.

#include <cstdint>

#include "model/solver/coefs.hpp"
#include "model/solver/elimination.hpp"

namespace model {

/// Element routine as the solver calls it: (element number, mode).
using ElementRoutine = void (*)(int32_t& N, int32_t& MODE);

/// Solves the linear system of the current pass `NPS` for its `NQG` right-hand sides.
/// Calls the element routine of every element in the order `ELORD` with MODE, assembles
/// `ESTIFM` into the front `EQ`, eliminates, stores the factorisation in the buffer (`LCOLB`,
/// `LPIVB`, `PIVB`, `HDRB`, `ROWB`, `COLB`) and back-substitutes.
/// [in,out] `R1`(0..NSZF, 1..NQG): right-hand sides in (the element routines add theirs),
/// corrections out. MODE 1 assembles; MODE 3 stops (the factorisation cannot be rewritten).
/// A call whose elements give exactly the inputs of the stored factorisation follows it and
/// only reduces its right-hand sides (the same bits; see StoredFactor::follow).
/// Stops: 7801 (front wider than `MFRNT`), 7802 (unsatisfied elimination), 8140 (buffer).
/// `element` is the routine called for each element: the element dispatch, or a system of a
/// test's own.
void FRONT(int32_t& MODE, ElementRoutine element = element_coefs);

class ElementPass;
class StoredFactor;

/// The element loop of one FRONT call: what the frontal solver shares with following a stored
/// factorisation.
struct FrontPass {
    ElementPass& elements;    ///< the element routines of the pass
    int32_t nps = 0;          ///< the pass `NPS`
    int32_t nqg = 0;          ///< its right-hand sides `NQG`
    int32_t nblk = 0;         ///< buffer blocks of this call (NBLK)
    float t_elements = 0.0f;  ///< seconds spent in the element routines
    Front front;              ///< the front counters

    /// Calls the element routine of element N, adding its time to `t_elements`, and sets the
    /// element's signed equations `NK`.
    void call(int32_t N);
    /// Assembles the element just called, element N, and eliminates what it completes; adds
    /// both to `record` when one is given.
    void assemble(int32_t N, const StoredFactor* record);
};

}  // namespace model
