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
        else s.WSNOD(n) = s.WSK * std::pow(C, s.WSEXP);
    }
}

}  // namespace model
