// DEPRATE: deposition velocity of the cohesive sediment.
#include "model/processes/deprate.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blksed.hpp"
#include "model/processes/setvel.hpp"

namespace model {

void DEPRATE() {
    Blksed& s = BLKSED;
    for (int32_t n = 1; n <= BLK1.NP; ++n) s.VDEPR(n) = s.WSNOD(n);
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        // A critical shear of 0 or less lets nothing deposit (every shear reaches it).
        s.VDEPR(b) = s.TAUB(b) >= s.TAUCD ? 0.0f : (1.0f - s.TAUB(b) / s.TAUCD) * s.WSNOD(b);
    }
}

}  // namespace model
