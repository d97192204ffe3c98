#pragma once
// The right-hand sides held row by row for the reduction and back-substitution with stored
// equations: the values of all members of one equation side by side, so that one stored entry
// updates every member with a few short vector operations. Each member's value sees the same
// IEEE single operations in the same order as in `R1`, so the bits are those of the column-wise
// algorithm.
//
// Work space of one solve (about 8 MB of static storage): nothing in it is kept between calls.

#include <cstdint>

namespace model::rowstore {

/// Copies `R1`(1..nszf, 1..nqg) into the row store (the other lanes and rows zero).
void load(int32_t nszf, int32_t nqg);

/// Copies the row store back into `R1`(1..nszf, 1..nqg).
void store(int32_t nszf, int32_t nqg);

/// Reduction by stored equation m (its entries from word ipt on) without dropping small values:
/// the pivot equation's values divided by the pivot, then every other equation of its stored
/// front less the quotient times its pivot-column entry.
void reduce(int32_t m, int32_t ipt, int32_t nszf, int32_t nqg);

/// Back-substitution over the stored equations, newest first, for nszf steps: for each, the
/// pivot equation's value plus minus the sum of the stored pivot-row entries times the values
/// of their equations. [in,out] `IPT`: the words of the equations not yet visited (the start of
/// the last equation visited on return).
void back_substitute(int32_t nszf, int32_t nqg);

}  // namespace model::rowstore
