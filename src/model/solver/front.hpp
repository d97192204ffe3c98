#pragma once
// Frontal solution of one pass: element assembly into a dense front, elimination of every
// equation as soon as it is fully summed, in-memory storage of the eliminated equations and
// back-substitution, for all right-hand sides of the pass at once.

#include <cstdint>

namespace model {

/// Solves the linear system of the current pass `NPS` for its `NQG` right-hand sides.
/// Calls the element routine of every element in the order `ELORD` with MODE, assembles
/// `ESTIFM` into the front `EQ`, eliminates, keeps the factorisation in the buffer (`LCOLB`,
/// `LPIVB`, `PIVB`, `HDRB`, `ROWB`, `COLB`) and back-substitutes.
/// [in,out] `R1`(0..NSZF, 1..NQG): right-hand sides in (the element routines add theirs),
/// corrections out. MODE 1 assembles; MODE 3 stops (the factorisation cannot be rewritten).
/// A call whose elements give exactly the inputs of the kept factorisation keeps it and only
/// reduces its right-hand sides (the same bits; see KeptFactor).
/// Stops: 7801 (front wider than `MFRNT`), 7802 (unsatisfied elimination), 8140 (buffer).
void FRONT(int32_t& MODE);

/// Element routine as the solver calls it: (element number, mode).
using ElementRoutine = void (*)(int32_t& N, int32_t& MODE);

/// When set, FRONT and RESOL call this for every active element instead of the element
/// dispatch (tests assemble systems of their own through it). nullptr: the dispatch.
extern ElementRoutine solver_element_hook;

/// One element as FRONT and RESOL assemble it: the hook when set, else the element dispatch.
void solver_element(int32_t& N, int32_t& MODE);

}  // namespace model
