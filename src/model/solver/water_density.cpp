/*
 * Takes a node's density from one source only: where a salinity constituent exists, the
 * temperature constituent is not consulted here, even if present.
 */
#include "model/solver/water_density.hpp"

#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/input/densal2.hpp"
#include "model/input/dentem.hpp"

namespace model {

float water_density(int32_t n) {
    const Blkcon& con = BLKCON;
    if (con.ISALIN > 0) return DENSAL2(BLKNOD.CONC(con.ISALIN, n), 2);
    if (con.ITEMP > 0) return DENTEM(BLKNOD.CONC(con.ITEMP, n), 2);
    return 1001.04f;
}

}  // namespace model
