#pragma once
// Front simulation of an element order, as the frontal solver would assemble it.

#include <cstdint>

namespace model {

/// Simulates the front for the element order [in] order[0..ne) over the equations 1..nszf
/// (NBC of the nodes of NOP). Elements with a material code of 0 or less, and those below 900
/// whose DIFF(code, 1) is 0, take no part; entries outside 1..ne are passed over.
/// [out] LASTEL(1..nszf): the last element of each equation in that order (0 when none);
/// [out] width: the largest front; [out] sum: the sum of the squared front sizes, one term
/// before each elimination. [in] work: at least 2 * nszf + 1 words, for the front list.
/// A front left non-empty (an equation that never becomes ready) ends the run with the text
/// "Unsatisfied elimination error in EOPTS" (status 1).
void EOPTS(const int32_t* order, int32_t* work, int32_t ne, int32_t nszf, double& sum, int32_t& width);

}  // namespace model
