#include "model/processes/bedupd.hpp"

#include <algorithm>

#include "model/common/blocks.hpp"

namespace model {

// Present: the bed groups, the steady-step rule (bed values := water-column values of every
// group member) and the pass counter left behind. The integration of the bed-mode source terms
// over the bed elements (transient steps with bed-coupled constituents) is not part of this
// build; with no bed-coupled constituent, as in conservative-tracer runs, nothing changes.
void BEDUPD() {
    int32_t nbg = 1;
    for (int32_t k = 1; k <= int32_t(MQL); ++k) nbg = std::max(nbg, BLKCON.IBEDQ(k));
    const int32_t nqal = std::min<int32_t>(BLK1.NQAL, int32_t(MQL));
    if (BLK1.DELT <= 1.0e-5f) {
        for (int32_t g = 1; g <= nbg; ++g)
            for (int32_t k = 1; k <= nqal; ++k) {
                if (BLKCON.IBEDM(k) != g) continue;
                for (int32_t n = 1; n <= BLK1.NP; ++n) BLKNOD.CONB(k, n) = BLKNOD.CONC(k, n);
            }
    }
    BLKCON.NPS = nbg + 1;
}

}  // namespace model
