#include "model/solver/coefs.hpp"

#include "model/common/blknod.hpp"
#include "model/solver/coef1.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/coef3.hpp"
#include "model/solver/coefj.hpp"
#include "model/solver/coefst.hpp"
#include "model/solver/coefv.hpp"

namespace model {

void element_coefs(int32_t& N, int32_t& MODE) {
    const int32_t imat = BLKNOD.IMAT(N);
    if (imat <= 0) return;
    if (imat > 1000 && imat < 5000) {
        COEFST(N, MODE);
        return;
    }
    const int32_t family = BLKNOD.NETYP(N) / 10;
    if (family == 2) {
        COEF3(N, MODE);
    } else if (family == 1) {
        if (imat < 900) {
            COEF2(N, MODE);
        } else if (imat >= 904 && imat <= 997 && MODE != 0 && BLKNOD.NETYP(N) != 17) {
            // Junctions take their own dispersion in the frontal solver and their right-hand
            // sides in the re-solution too. A short special element (five nodes or fewer) has
            // no junction's node slots and goes on to the vertical slices' routine, which gives
            // it nothing.
            int32_t mode = MODE == 2 ? 2 : 1;
            COEFJ(N, mode);
        } else {
            COEFV(N, MODE);
        }
    } else if (MODE != 0 || imat < 900) {
        COEF1(N, MODE);
    }
}

bool is_coef2_element(int32_t N) {
    const int32_t imat = BLKNOD.IMAT(N);
    return imat > 0 && !(imat > 1000 && imat < 5000) && BLKNOD.NETYP(N) / 10 == 1 && imat < 900;
}

}  // namespace model
