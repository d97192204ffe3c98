#include "model/processes/sprop.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/input_stop.hpp"

namespace model {

void SPROP() {
    not_built("SPROP", "a CSS1 line");
}

void VISCOS() {
    const int32_t itemp = BLKCON.ITEMP;
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        if (itemp > 0) {
            const float T = BLKNOD.CONC(itemp, n);
            BLKSND.VISCN(n) = 1.7819e-6f / (1.0002369f + 0.033686638f * T + 0.00022096801f * T * T);
        } else {
            BLKSND.VISCN(n) = 1.0110892e-6f;
        }
    }
}

}  // namespace model
