/*
 * Adds one element's right-hand side values into the global equations, at the place given by a
 * target's base and two strides. The equation numbers come from the node tables during the
 * scatter, or from a list rhs_equations made beforehand. A null base makes either route do
 * nothing.
 */
#include "model/solver/scatter_rhs.hpp"

#include <algorithm>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksol.hpp"

namespace model {

// Members lie MEQ + 1 floats apart, so equation 5 of member 3 is at 5 + 2 * (MEQ + 1).
RhsTarget r1_target() { return {BLKSOL.R1.data(), 1, MEQ + 1}; }

void scatter_rhs(int32_t N) { scatter_rhs(N, r1_target()); }

void scatter_rhs(int32_t N, const RhsTarget& t) { scatter_rhs(N, t, BLK1.NCN, BLKEST.F.data(), MEU, BLKCON.NQG); }

void scatter_rhs(int32_t N, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg) {
    if (t.base == nullptr) return;
    for (int32_t j = 1; j <= ncn; ++j) {
        const int32_t n = BLKNOD.NOP(N, j);
        if (n == 0) continue;
        const int32_t eq = BLKNOD.NBC(n < 0 ? -n : n);
        if (eq <= 0) continue;
        float* x = t.base + std::size_t(eq) * t.row;
        for (int32_t K = 1; K <= nqg; ++K)
            x[std::size_t(K - 1) * t.member] += f[std::size_t(K - 1) * ld + std::size_t(j - 1)];
    }
}

void rhs_equations(int32_t N, int ncn, int32_t* eq) {
    for (int32_t j = 1; j <= ncn; ++j) {
        const int32_t n = BLKNOD.NOP(N, j);
        // Negative equation numbers become 0 because the scatter that reads this list skips on 0
        // alone.
        eq[j - 1] = n == 0 ? 0 : std::max(BLKNOD.NBC(n < 0 ? -n : n), 0);
    }
}

void scatter_rhs(const int32_t* eq, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg) {
    if (t.base == nullptr) return;
    for (int32_t j = 1; j <= ncn; ++j) {
        if (eq[j - 1] == 0) continue;
        float* x = t.base + std::size_t(eq[j - 1]) * t.row;
        for (int32_t K = 1; K <= nqg; ++K)
            x[std::size_t(K - 1) * t.member] += f[std::size_t(K - 1) * ld + std::size_t(j - 1)];
    }
}

}  // namespace model
