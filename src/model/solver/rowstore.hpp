#pragma once
// The right-hand sides held row by row for the reduction and back-substitution with stored
// equations: the values of all members of one equation side by side, so that one stored entry
// updates every member with a few short vector operations. Each member's value sees the same
// IEEE single operations in the same order as in `R1`, so the bits are those of the column-wise
// algorithm. The accelerator alone uses it (parallel/accelerator.hpp); its reference is the
// solver's own work on `R1` (front.cpp, resol.cpp, elimination.cpp), which runs under a
// tuned::Reference guard.
//
// Work space of one solve (about 8 MB of static storage): nothing in it is kept between calls.

#include <cstddef>
#include <cstdint>

#include "model/solver/scatter_rhs.hpp"

namespace model::rowstore {

/// Copies `R1`(1..nszf, 1..nqg) into the row store (the other lanes and rows zero).
void load(int32_t nszf, int32_t nqg);

/// Copies the row store back into `R1`(1..nszf, 1..nqg).
void store(int32_t nszf, int32_t nqg);

/// The row store as a target of the element right-hand sides (between load and store).
RhsTarget target(int32_t nqg);

/// Reduction by the stored equations m0..m1 in turn (m0's entries from word ipt on) without
/// dropping small values: for each, the pivot equation's values divided by the pivot, then every
/// other equation of its stored front less the quotient times its pivot-column entry. Returns
/// the word after equation m1.
int32_t reduce(int32_t m0, int32_t m1, int32_t ipt, int32_t nszf, int32_t nqg);

/// Reduction by the stored equations m0..m1 in turn (m0's entries from word ipt on) as the
/// elimination reduces `R1`: the pivot equation's values divided by the pivot, then every other
/// equation whose pivot-column entry is not below 1e-29 in magnitude less the quotient (0 when
/// below 1e-29) times that entry; each value sees the operations of `reduce_rhs_with_stored`
/// on `R1`. Returns the word after equation m1.
int32_t reduce_dropping(int32_t m0, int32_t m1, int32_t ipt, int32_t nqg);

/// Back-substitution over the stored equations, newest first, for nszf steps: for each, the
/// pivot equation's value plus minus the sum of the stored pivot-row entries times the values
/// of their equations. [in,out] `IPT`: the words of the equations not yet visited (the start of
/// the last equation visited on return).
void back_substitute(int32_t nszf, int32_t nqg);

/// back_substitute, then store: the same words in R1 and in the row store. Each value is
/// written to R1 as it is made, and the copy of store runs only when the walk did not make every
/// row 1..nszf exactly once.
void back_substitute_and_store(int32_t nszf, int32_t nqg);

}  // namespace model::rowstore
