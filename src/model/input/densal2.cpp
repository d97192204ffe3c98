/*
 * Computes salinity densities in slugs per cubic foot, scaled by density_unit.
 */
#include "model/input/densal2.hpp"

#include "model/input/dentem.hpp"

namespace model {

float DENSAL2(float S, int32_t IU) {
    return (1.0f + (4.906f * S - 11.7f) / (6511.7f - 1.906f * S)) * 1.94f * density_unit(IU);
}

float DENSAL(float S, int32_t IU) { return (1.0f + 0.001f * S) * 1.94f * density_unit(IU); }

float DDENSAL(float S, int32_t IU) {
    const float d = 6511.7f - 1.906f * S;
    // In the quotient rule the S terms cancel, leaving (4.906 * 6511.7 - 1.906 * 11.7) * 1.94,
    // about 61932.8.
    return 61932.8f / (d * d) * density_unit(IU);
}

}  // namespace model
