#pragma once
// The scatter of an element's right-hand sides into the global right-hand sides `R1`.

#include <cstddef>
#include <cstdint>

namespace model {

/// Where the element right-hand sides go: value (equation e, member K) at
/// base[e * row + (K - 1) * member], `R1` itself; or nowhere (base null) while the solver holds
/// them back from `F` to add them itself.
struct RhsTarget {
    float* base = nullptr;
    std::size_t row = 0;
    std::size_t member = 0;
};
/// `R1`(e, K) as a target.
RhsTarget r1_target();

/// Adds `F`(j, K) into `R1`(`NBC`(n_j), K) (or the target's place for it) for local nodes
/// j = 1..`NCN` of element N and members K = 1..`NQG`, skipping nodes without an equation
/// (`NBC` <= 0).
void scatter_rhs(int32_t N);
void scatter_rhs(int32_t N, const RhsTarget& t);
/// The same from the values f (local node j, member K at f[(K - 1) * ld + j - 1]) of an element
/// of ncn nodes, nqg members.
void scatter_rhs(int32_t N, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg);

/// The equations of element N's local nodes 1..ncn as the scatter finds them (`NBC`(n_j), 0 for
/// a node without one) into eq[0..ncn - 1].
void rhs_equations(int32_t N, int ncn, int32_t* eq);
/// The scatter with the equations of rhs_equations.
void scatter_rhs(const int32_t* eq, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg);

}  // namespace model
