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
/// Stops: 7801 (front wider than 350), 7802 (unsatisfied elimination), 8140 (buffer).
void FRONT(int32_t& MODE);

/// Element routine as the solver calls it: (element number, mode).
using ElementRoutine = void (*)(int32_t& N, int32_t& MODE);

/// When set, FRONT and RESOL call this for every active element instead of the element
/// dispatch (tests assemble systems of their own through it). nullptr: the dispatch.
extern ElementRoutine solver_element_hook;

/// One element as FRONT and RESOL assemble it: the hook when set, else the element dispatch.
void solver_element(int32_t& N, int32_t& MODE);

/// Owner of the factorisation held in the buffer: which pass and step made it and how many
/// equations it stores. Re-solution checks it before using the stored factors.
struct StoredFactor {
    bool valid = false;   ///< a complete factorisation is in memory
    int32_t pass = 0;     ///< the pass `NPS` that FRONT factorised
    int32_t step = 0;     ///< the step `ICYC` of that call
    int32_t neq = 0;      ///< equations stored (`NEQB` at the end of the forward section)
};
extern StoredFactor stored_factor;

namespace front_detail {
/// Back-substitution over the stored equations, newest first, for NQG right-hand sides.
/// [in,out] `R1`. Shared by FRONT and RESOL.
void back_substitute(int32_t nszf, int32_t nqg);

/// Copies `R1`(1..nszf, 1..nqg) into the solver's row store, where the values of one equation
/// lie side by side.
void load_solution_rows(int32_t nszf, int32_t nqg);
/// Reduction of the row store by stored equation m (its entries from word ipt on), as RESOL
/// reduces `R1`: the pivot row divided by the pivot, every other row of the equation's front
/// less the quotient times its pivot-column entry.
void reduce_rows_with_stored(int32_t m, int32_t ipt, int32_t nszf, int32_t nqg);
/// Back-substitution on the row store (as back_substitute does on `R1`).
void back_substitute_rows(int32_t nszf, int32_t nqg);
/// Copies the row store back into `R1`(1..nszf, 1..nqg).
void store_solution_rows(int32_t nszf, int32_t nqg);

/// Lets FRONT keep the stored factorisation when a call assembles exactly the elements it was
/// made from (on by default), or makes every call eliminate afresh; either way forgets it.
void set_factor_reuse(bool on);

/// Whether the last FRONT call kept the stored factorisation instead of eliminating.
bool last_front_reused();
}  // namespace front_detail

}  // namespace model
