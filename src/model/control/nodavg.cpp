/*
 * Turns accumulated nodal sums into means in place, so calling it twice divides twice.
 */
#include "model/control/nodavg.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"

namespace model {

void NODAVG() {
    for (int n = 1; n <= BLK1.NP; ++n) {
        const float w = BLKCON.AVGN(n);
        // Nodes at or below this keep their undivided sums, which avoids division by zero.
        if (w > 1.0E-4f) {
            BLKCON.AVG1(n) = BLKCON.AVG1(n) / w;
            BLKCON.AVG2(n) = BLKCON.AVG2(n) / w;
        }
    }
}

}  // namespace model
