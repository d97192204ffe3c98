#include "model/control/ustarlog.hpp"

#include <cmath>

namespace model {

void USTARLOG(float U, float H, float& US, float& US2) {
    const float visc = 1.142E-6f;
    US2 = U / (5.75f * std::log10(12.27f * H / 0.01f));
    // g(u) = u (5.75 log10(c u) ) - U with c = 3.66 H / visc (smooth wall: roughness 3.35 nu / u).
    const float c = 3.66f * H / visc;
    float u = 0.03f * U;
    for (int it = 0; it < 10 && u > 0.0f; ++it) {
        const float lg = std::log10(c * u);
        const float g = u * 5.75f * lg - U;
        const float dg = 5.75f * lg + 5.75f / std::log(10.0f);
        const float un = u - g / dg;
        const bool done = std::fabs(un - u) < 1.0E-4f;
        u = un;
        if (done) break;
    }
    US = u;
}

}  // namespace model
