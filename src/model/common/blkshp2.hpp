#pragma once
// Block BLKSHP2: work tables of the two-dimensional integration rule that SHAPE2D last filled.

#include "model/common/arrays.hpp"

namespace model {

/// Column j is integration point j, row k node k (corner tables: row c corner c). Only rows
/// 1..NCN (corners 1..(NCN+1)/2) and columns 1..NGP of the last request are meaningful; the rest
/// keeps what earlier calls left.
struct BlkShp2 {
    Array2<float, 8, 16> SHN2;    ///< N_k at point j (rounded from the 8-byte value)
    Array2<double, 8, 16> SHDX2;  ///< dN_k/dxi at point j
    Array2<double, 8, 16> SHDE2;  ///< dN_k/deta at point j
    Array2<float, 4, 16> SHL2;    ///< corner (bilinear / linear) function M_c at point j
    Array2<double, 4, 16> SHLX2;  ///< dM_c/dxi at point j
    Array2<double, 4, 16> SHLE2;  ///< dM_c/deta at point j
};

extern BlkShp2 BLKSHP2;

}  // namespace model
