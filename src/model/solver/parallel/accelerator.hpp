#pragma once
// The solver's accelerator: what makes a FRONT or RESOL call faster while it gives the bits of
// the frontal solver and its re-solution alone (FRONT, RESOL; see tuned.hpp):
// - the record of each elimination and its replay: a FRONT call whose elements give exactly the
//   inputs of the stored factorisation follows it and only reduces its right-hand sides
//   (StoredFactor, storedfactor.hpp); in a direct pass that reduction is held back and relayed
//   to the companion thread (held_reduction.hpp);
// - the row store (rowstore.hpp): the reductions and the back-substitution with the members of
//   an equation side by side, in vector lanes;
// - in RESOL, the reduction of each stored equation on the companion thread as soon as its rows
//   have all their element contributions;
// - the element pass ahead of assembly (ElementPass, element_pass.hpp), with COEF2's lanes.
// The solve entries solve_front and solve_resol (solve.hpp) are the one point that hands a
// call to it.

#include <cstdint>

#include "model/solver/front.hpp"

namespace model {

class Accelerator {
public:
    /// Whether the accelerator takes the solver's calls: no Reference guard lives.
    static bool takes();
    /// FRONT(MODE) with element routine `element`, accelerated.
    static void front(int32_t& MODE, ElementRoutine element);
    /// RESOL(MODE) with element routine `element`, accelerated.
    static void resol(int32_t& MODE, ElementRoutine element);
    /// Before a FRONT call that the frontal solver runs alone: the record no longer describes
    /// the buffer it writes, and the call reuses nothing.
    static void forgo_front();
};

}  // namespace model
