#include "model/processes/procstep.hpp"

#include "model/common/blocks.hpp"

namespace model {

// Only the clock advance is present. The heat budget (temperature, algae or coliforms), the
// cohesive-sediment routines of modes 0 and 2 and the sand routines of modes 1 and 2 are not
// part of this build; runs of conservative constituents need none of them.
void PROCSTEP(int32_t& MODE) {
    if (MODE != 0) return;
    const bool heat_budget = (BLKCON.ITEMP > 0 && BLKCON.IPASSK(BLKCON.ITEMP) != 0) ||
                             BLKCON.IALG > 0 || BLKCON.ICOLIF > 0;
    if (heat_budget) return;
    auto& T = BLKTIM;
    const float h = T.HOUR + BLK1.DELT / 3600.0f;
    if (h > 24.0f) {
        const float wrapped = h - 24.0f;
        T.HOUR = wrapped;
        BLK1.TET = wrapped;
        T.DAYOFY = T.DAYOFY + 1.0f;
        const float year = (T.IYR % 4 == 0) ? 366.0f : 365.0f;
        if (T.DAYOFY > year) {
            T.IYR = T.IYR + 1;
            T.DAYOFY = T.DAYOFY - year;
        }
    } else {
        T.HOUR = h;
    }
}

}  // namespace model
