/*
 * Finds the element's short-wave input by material type, attenuates it exponentially to the depth,
 * and converts it to a heating rate in the unit system of the met data.
 */
#include "model/solver/swheat.hpp"

#include <cmath>
#include <string>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/input_stop.hpp"

namespace model {

float SWHEAT(int32_t N, float z) {
    // Code 193 gives 93, then 3. Code 100 gives 0, which is reported before SOLARQ is indexed.
    int32_t m = BLKNOD.IMAT(N) % 100;
    if (m > 90) m -= 90;
    if (m < 1)
        input_error("SWHEAT", "element " + std::to_string(N) + " has material code " + std::to_string(BLKNOD.IMAT(N)) +
                                  ": material type 0 has no meteorological data");
    const float q = 0.6f * BLKTIM.SOLARQ(m) * std::exp(-BLKCON.EXTSOL * z);
    const float dt = BLK1.DELT == 0.0f ? 86400.0f : BLK1.DELT;
    if (BLKTIM.METSW != 0) return q / (4178.127f * dt);
    return q / 3.2808f / 62.4f / dt / 1.8f;
}

}  // namespace model
