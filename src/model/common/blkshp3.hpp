#pragma once
// Block BLKSHP3: work tables of the three-dimensional integration rule that SHAPE3A or SHAPE3B
// last filled, and the 64-point wedge rule that WEDGEGP builds.

#include "model/common/arrays.hpp"

namespace model {

/// Column j is integration point j, row k node k. Only rows 1..NCN and the columns of the last
/// request's points are meaningful; the rest keeps what earlier requests left.
struct BlkShp3 {
    Array2<float, 20, 64> SHN3;    ///< N_k at point j
    Array2<double, 20, 64> SHDX3;  ///< dN_k/dxi at point j (a 4-byte value widened)
    Array2<double, 20, 64> SHDE3;  ///< dN_k/deta at point j (a 4-byte value widened)
    Array2<double, 20, 64> SHDZ3;  ///< dN_k/dzeta at point j (a 4-byte value widened)
    Array1<float, 64> WEDXI;       ///< xi of the 64 wedge points
    Array1<float, 64> WEDETA;      ///< eta of the 64 wedge points
    Array1<float, 64> WEDZET;      ///< zeta of the 64 wedge points
    Array1<float, 64> WEDWT;       ///< weights of the 64 wedge points (sum 1: half the wedge's volume)
};

extern BlkShp3 BLKSHP3;

}  // namespace model
