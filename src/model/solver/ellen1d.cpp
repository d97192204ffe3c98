/*
 * Integrates the length of a curved three-node line numerically in double precision and stores it,
 * rounded to float, in the element's AREA entry.
 */
#include "model/solver/ellen1d.hpp"

#include <cmath>
#include <cstdlib>

#include "model/common/blk1.hpp"
#include "model/common/blkgau.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

double curved_length(int32_t n1, int32_t n2, int32_t n3, float th) {
    const Blkxyz& xyz = BLKXYZ;
    // th is a float, so the float overloads of cos and sin run and only their results are widened
    // to double.
    const double c = std::cos(th);
    const double s = std::sin(th);
    const int32_t node[3] = {n1, n2, n3};
    double xl[3];
    double yl[3];
    for (int32_t k = 0; k < 3; ++k) {
        const double dx = xyz.CORD(node[k], 1) - xyz.CORD(n1, 1);
        const double dy = xyz.CORD(node[k], 2) - xyz.CORD(n1, 2);
        xl[k] = c * dx + s * dy;
        yl[k] = c * dy - s * dx;
    }
    // The arc-length factor as a root of the squares: finite whatever the curve's direction.
    double len = 0.0;
    for (int32_t i = 1; i <= 4; ++i) {
        double dxds = 0.0;
        double dyds = 0.0;
        for (int32_t k = 1; k <= 3; ++k) {
            dxds += SHD1D(k, i) * xl[k - 1];
            dyds += SHD1D(k, i) * yl[k - 1];
        }
        // The 0.5 scales the Gauss weights from an interval of length 2 to s in 0..1.
        len += 0.5 * BLKGAU.GWT4(i) * std::sqrt(dxds * dxds + dyds * dyds);
    }
    return len;
}

void ELLEN1D(int32_t N) {
    const Blknod& nod = BLKNOD;
    // The length does not depend on this count: it reads the first three nodes, their signs
    // dropped before indexing CORD.
    BLK1.NCN = nod.NCORN(N);
    BLKNOD.AREA(N) =
        float(curved_length(std::abs(nod.NOP(N, 1)), std::abs(nod.NOP(N, 2)), std::abs(nod.NOP(N, 3)), nod.TH(N)));
}

}  // namespace model
