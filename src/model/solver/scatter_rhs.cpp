#include "model/solver/scatter_rhs.hpp"

#include <cstring>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksol.hpp"

namespace model {

RhsTarget r1_target() { return {BLKSOL.R1.data(), 1, MEQ + 1}; }

void scatter_rhs(int32_t N) { scatter_rhs(N, r1_target()); }

void scatter_rhs(int32_t N, const RhsTarget& t) { scatter_rhs(N, t, BLK1.NCN, BLKEST.F.data(), MEU, BLKCON.NQG); }

namespace {

// Rows of eight lanes, members side by side (the row store of up to eight members): each node's
// values are gathered into a row, +0 past the members, and added to its equation's row at
// once. Each member's value sees the one addition of the loop below; the lanes past the members
// hold no value.
using v8 = float __attribute__((vector_size(32)));

void scatter_rows_of_eight(int32_t N, float* base, int ncn, const float* f, std::size_t ld, int32_t nqg) {
    for (int32_t j = 1; j <= ncn; ++j) {
        const int32_t n = BLKNOD.NOP(N, j);
        if (n == 0) continue;
        const int32_t eq = BLKNOD.NBC(n < 0 ? -n : n);
        if (eq <= 0) continue;
        v8 add = {};
        for (int32_t K = 0; K < nqg; ++K) add[K] = f[std::size_t(K) * ld + std::size_t(j - 1)];
        float* x = base + std::size_t(eq) * 8;
        v8 row;
        std::memcpy(&row, x, sizeof row);
        row += add;
        std::memcpy(x, &row, sizeof row);
    }
}

}  // namespace

void scatter_rhs(int32_t N, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg) {
    if (t.base == nullptr) return;
    if (t.row == 8 && t.member == 1 && nqg >= 0 && nqg <= 8) {
        scatter_rows_of_eight(N, t.base, ncn, f, ld, nqg);
        return;
    }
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

}  // namespace model
