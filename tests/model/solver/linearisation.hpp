#pragma once
// The element matrix as the linearisation of the element residual: for every local node j,
// F(C + delta e_j) - F(C) = -ESTIFM(., j) delta, the time derivative moved with the
// concentration as the main routine moves it (VDOT += ALTM delta).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/common/blk1.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"

namespace coeftest {

/// Calls `element()` (one mode-1 call of the routine under test) at the nodal values as set,
/// then once per local node with constituent k of that node raised by delta, and compares the
/// change of every member-1 right-hand side with the matrix column.
template <class Call>
void expect_linearisation(Call element, const std::vector<int32_t>& nodes, int32_t k, const std::string& what,
                          double delta = 0.5, double rel = 2e-4) {
    using namespace model;
    element();
    const int ncn = int(nodes.size());
    std::vector<double> f0(static_cast<std::size_t>(ncn));
    std::vector<double> e(static_cast<std::size_t>(ncn * ncn));
    double scale = 0.0;
    for (int i = 0; i < ncn; ++i) {
        f0[std::size_t(i)] = BLKEST.F(i + 1, 1);
        for (int j = 0; j < ncn; ++j) {
            e[std::size_t(i * ncn + j)] = BLKEST.ESTIFM(i + 1, j + 1);
            scale = std::max(scale, std::fabs(e[std::size_t(i * ncn + j)]));
        }
    }
    ASSERT_GT(scale, 0.0) << what << ": empty matrix";
    for (int j = 0; j < ncn; ++j) {
        const int32_t n = nodes[std::size_t(j)];
        const float c0 = BLKNOD.CONC(k, n);
        const float v0 = BLKNOD.VDOT(k, n);
        BLKNOD.CONC(k, n) = float(c0 + delta);
        BLKNOD.VDOT(k, n) = float(v0 + BLK1.ALTM * delta);
        element();
        for (int i = 0; i < ncn; ++i)
            EXPECT_NEAR((BLKEST.F(i + 1, 1) - f0[std::size_t(i)]) / delta, -e[std::size_t(i * ncn + j)], rel * scale)
                << what << ": row " << i + 1 << ", column " << j + 1;
        BLKNOD.CONC(k, n) = c0;
        BLKNOD.VDOT(k, n) = v0;
    }
}

}  // namespace coeftest
