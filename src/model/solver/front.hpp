#pragma once
// Frontal solution of one pass: element assembly into a dense front, elimination of every
// equation as soon as it is fully summed, in-memory storage of the eliminated equations and
// back-substitution, for all right-hand sides of the pass at once.

#include <cstdint>

#include "model/input/elapsed.hpp"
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
/// Stops: 7801 (front wider than `MFRNT`), 7802 (unsatisfied elimination), 8140 (buffer).
/// `element` is the routine called for each element: the element dispatch, or a system of a
/// test's own.
/// The frontal solver alone, on `R1` and the buffer; the model calls it through solve_front
/// (solve.hpp), which hands the call to the accelerator unless a Reference guard lives.
void FRONT(int32_t& MODE, ElementRoutine element = element_coefs);

/// One FRONT call as its steps see it: the pass, its counters and its times.
struct FrontCall {
    int32_t nps = 0;          ///< the pass `NPS`
    int32_t nqg = 0;          ///< its right-hand sides `NQG`
    int32_t icyc = 0;         ///< the step `ICYC`
    int32_t nblk = 0;         ///< buffer blocks of this call (NBLK)
    float t_entry = 0.0f;     ///< time of entry
    float t_elements = 0.0f;  ///< seconds spent in the element routines
    Front front;              ///< the front counters

    /// Calls the element routine of element N through `routine()`, adding its time to
    /// `t_elements`, and sets the element's signed equations `NK`.
    template <class Routine>
    void call(int32_t N, Routine&& routine) {
        float ta = 0.0f, tb = 0.0f;
        ELAPSED(ta);
        routine();
        ELAPSED(tb);
        t_elements += tb - ta;
        set_element_equations(N);
    }
    /// Assembles the element just called, element N, and eliminates what it completes, reducing
    /// the right-hand sides in `R1` with each equation; returns the equations eliminated.
    int32_t assemble(int32_t N);
};

/// The entry of a FRONT call of MODE: the start time, the buffer emptied, no owner, the buffer
/// bookkeeping of the pass and step (stops with 8140 in MODE 3), `NLOC` cleared.
FrontCall front_entry(int32_t MODE);

/// The end of the forward section of call c: stops with 7802 unless every equation was
/// eliminated exactly once, writes the timing and size lines, keeps the factorisation in
/// memory (or stops with 8140) and makes the call its owner.
void front_end(FrontCall& c);

/// Back-substitution on `R1` over the stored equations, newest first, for nszf steps: each
/// pivot equation's value plus minus the sum of the stored pivot-row entries times the values
/// of their equations, for members 1..nqg. [in,out] `IPT`: the start of the last equation used.
void back_substitute(int32_t nszf, int32_t nqg);

}  // namespace model
