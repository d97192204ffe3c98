#include "model/processes/setvel.hpp"

#include <cmath>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"

namespace model {

int32_t bottom_node(int32_t n) {
    const int32_t ndep = BLKNOD.NDEP(n);
    return ndep < 2 ? n : BLKNOD.NBELOW(n) + ndep - 1;
}

namespace {

// K C^n between the bounds. K = 0 (a lower bound C1 of 0 with a negative exponent) makes the
// law 0 there, also where C^n is infinite (at C = 0), whose product with 0 is no number.
float settling_law(float C) {
    const Blksed& s = BLKSED;
    const float power = std::pow(C, s.WSEXP);
    if (s.WSK == 0.0f && std::isinf(power)) return 0.0f;
    return s.WSK * power;
}

}  // namespace

void SETVEL() {
    Blksed& s = BLKSED;
    const int32_t np = BLK1.NP;
    if (s.IWSOPT == 1) {
        for (int32_t n = 1; n <= np; ++n) s.WSNOD(n) = s.WSCON;
        return;
    }
    const int32_t k = BLKCON.ISSED;
    for (int32_t n = 1; n <= np; ++n) {
        const float C = BLKNOD.VOLD(k, n);
        if (C < s.WSC1) s.WSNOD(n) = s.WSW1;
        else if (C > s.WSC2) s.WSNOD(n) = s.WSW2;
        else s.WSNOD(n) = settling_law(C);
    }
}

}  // namespace model
