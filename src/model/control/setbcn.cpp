/*
 * Imposes boundary values on a surface node and carries them down its column. BNDINFL decides for
 * each node whether it is held or free, so a column can be held in part. The column takes its
 * values from BCV(n, k), not from CONC, and is handled even when the surface node is free.
 */
#include "model/control/setbcn.hpp"

#include <cmath>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/control/bndinfl.hpp"

namespace model {

void SETBCN(int32_t n) {
    // The temperature and salinity that the velocity input appended get their values there.
    const int32_t nc = BLK1.NQAL - (BLK1.ITAUTO == 1 ? 1 : 0) - (BLK1.ISAUTO == 1 ? 1 : 0);

    if (BNDINFL(n) == 1) {
        BLKNOD.NFIX(n) = 1;
        const bool first_step_without_ic = BLK1.ICYC == 1 && BLK1.IIC == 0;
        for (int32_t k = 1; k <= nc; ++k) {
            BLKNOD.CONC(k, n) = BLKEST.BCV(n, k);
            BLKNOD.VDOT(k, n) = 0.0f;
            if (first_step_without_ic) BLKNOD.VOLD(k, n) = BLKEST.BCV(n, k);
        }
    } else {
        BLKNOD.NFIX(n) = 0;
    }

    if (BLKNOD.NBELOW(n) == 0) return;
    const int32_t first = BLKNOD.NBELOW(n) + 1;
    // The loop covers NDEP - 1 nodes: NBELOW 100 and NDEP 4 give the nodes 101 to 103.
    const int32_t last = BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1;
    for (int32_t j = first; j <= last; ++j) {
        if (BNDINFL(j) == 0) {
            BLKNOD.NFIX(j) = 0;
            continue;
        }
        BLKNOD.NFIX(j) = 1;
        // Relative height: 0 at the bed, 1 at the reference surface.
        const double ao = BLKNOD.AO(j);
        const float z = float((BLKXYZ.CORD(j, 3) - ao) / (double(BLK1.ELEV) - ao));
        for (int32_t k = 1; k <= nc; ++k) {
            const float top = BLKEST.BCV(n, k);
            float value;
            if (BLKCON.CPOWER(k) == 0.0f) {
                value = top;
            } else if (top >= 0.0f) {
                // With top 10, CMIN 0.2, CPOWER 2 and z 0.5 this gives 10 * (0.2 + 0.8 * 0.25) =
                // 4; at z 1 it gives top.
                value = top * (BLKCON.CMIN(k) + (1.0f - BLKCON.CMIN(k)) * std::pow(z, BLKCON.CPOWER(k)));
            } else {
                // A negative surface value gives its magnitude to the whole column, no profile.
                value = -top;
            }
            BLKEST.BCV(j, k) = value;
            BLKNOD.CONC(k, j) = value;
            // The rate is made to fit the new value and the kept VOLD and VDOTO; with DELT 0 there
            // is nothing to divide by.
            if (BLK1.DELT > 0.0f) {
                BLKNOD.VDOT(k, j) =
                    (value - BLKNOD.VOLD(k, j)) * BLKTIM.ALPHA / BLK1.DELT - BLKNOD.VDOTO(k, j) * (BLKTIM.ALPHA - 1.0f);
            } else {
                BLKNOD.VDOT(k, j) = 0.0f;
            }
        }
    }
}

}  // namespace model
