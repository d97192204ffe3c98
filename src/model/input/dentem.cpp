#include "model/input/dentem.hpp"

#include <cassert>

namespace model {

float density_unit(int32_t IU) {
    // DENUNIT(1) = 1.0 (slugs/ft3), DENUNIT(2) = 516.0 (kg/m3 per slug/ft3).
    static constexpr float DENUNIT[2] = {1.0f, 516.0f};
    assert(IU == 1 || IU == 2);  // every caller passes a unit index of its own
    return DENUNIT[IU - 1];
}

float DENTEM(float T, int32_t IU) { return (1.939938f + 5.588599E-5f * T - 1.108539E-5f * (T * T)) * density_unit(IU); }

float DDENTEM(float T, int32_t IU) { return (5.588599E-5f - 2.217078E-5f * T) * density_unit(IU); }

}  // namespace model
