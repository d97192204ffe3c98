#include "model/solver/setlayr.hpp"

#include <cstdint>

#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"

namespace model {

void SETLAYR() {
    for (int32_t N = 1; N <= BLK1.NE; ++N) BLKLOD.NLAYR(N) = 0;
    int32_t head = 0;
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N <= 0 || N > BLK1.NE) continue;
        // Only vertical slices (IMAT/1000 = 5) and volume elements (NETYP/10 = 2) are grouped.
        if (BLKNOD.IMAT(N) / 1000 != 5 && BLKNOD.NETYP(N) / 10 != 2) continue;
        if (N <= BLK1.NESURF) {
            BLKLOD.NLAYR(N) = 1;
            head = N;
        } else if (head > 0) {
            // A member met before any head has no column; the network never orders it so.
            BLKLOD.NLAYR(head) += 1;
            if (BLKLOD.NLAYR(head) == 2) BLKLOD.LAYREF(head) = N - 1;
            BLKLOD.LAYREF(N) = -head;
        }
    }
}

}  // namespace model
