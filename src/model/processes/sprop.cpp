#include "model/processes/sprop.hpp"

#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksnd.hpp"

namespace model {

void SPROP() {
    // Cohesive-sediment properties are not read yet; a file that asks for them stops here.
    const std::string_view msg = "STOP in SPROP - cohesive sediment properties (CSS1) not supported";
    io::write_free(io::CONSOLE_OUT, io::Items{msg});
    if (BLK1.LOUT > 0) io::write_free(BLK1.LOUT, io::Items{msg});
    io::stop_plain_error();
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
