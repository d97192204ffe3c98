/*
 * Copies the run's shared settings, and the evaporation and inflow of element N, into one value.
 */
#include "model/solver/pass_settings.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blktim.hpp"

namespace model {

PassSettings pass_settings(int32_t N, int32_t MODE) {
    const Blk1& b1 = BLK1;
    const Blkcon& con = BLKCON;
    const Blktim& tim = BLKTIM;
    // Follows the field order of PassSettings; NPS must already be set.
    return {b1.NQAL, con.NQG, con.IQLST(con.NPS, 1), MODE != 2,      tim.IDIFF, tim.INOTR, tim.ICNSV, tim.TRANS,
            b1.ALTM, b1.ELEV, BLKLOD.EVAPR(N),       BLKLOD.EINFL(N)};
}

}  // namespace model
