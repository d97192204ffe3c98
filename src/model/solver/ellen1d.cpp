#include "model/solver/ellen1d.hpp"

#include <cmath>
#include <cstdlib>

#include "model/common/blk1.hpp"
#include "model/common/blkgau.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

void ELLEN1D(int32_t N) {
    const Blknod& nod = BLKNOD;
    const Blkxyz& xyz = BLKXYZ;
    BLK1.NCN = nod.NCORN(N);
    const float th = nod.TH(N);
    const double c = std::cos(th);
    const double s = std::sin(th);
    const int32_t n1 = std::abs(nod.NOP(N, 1));
    double xl[3];
    double yl[3];
    for (int32_t k = 1; k <= 3; ++k) {
        const int32_t n = std::abs(nod.NOP(N, k));
        const double dx = xyz.CORD(n, 1) - xyz.CORD(n1, 1);
        const double dy = xyz.CORD(n, 2) - xyz.CORD(n1, 2);
        xl[k - 1] = c * dx + s * dy;
        yl[k - 1] = c * dy - s * dx;
    }
    double len = 0.0;
    for (int32_t i = 1; i <= 4; ++i) {
        double dxds = 0.0;
        double dyds = 0.0;
        for (int32_t k = 1; k <= 3; ++k) {
            dxds += SHD1D(k, i) * xl[k - 1];
            dyds += SHD1D(k, i) * yl[k - 1];
        }
        len += 0.5 * BLKGAU.GWT4(i) * std::sqrt(dxds * dxds + dyds * dyds);
    }
    BLKNOD.AREA(N) = float(len);
}

}  // namespace model
