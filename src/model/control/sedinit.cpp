/*
 * Puts whole tables of BLKDEN to fixed start values, so whatever they held is lost.
 */
#include "model/control/sedinit.hpp"

#include "model/common/blkden.hpp"

namespace model {

void SEDINIT() {
    BLKDEN.DGA.fill(0.0f);
    BLKDEN.DGB.fill(0.0f);
    BLKDEN.DGMAX.fill(0.0f);
    BLKDEN.DGT.fill(1.0f);
    BLKDEN.USTAR_MIN.fill(1.0f);
    BLKDEN.DENSR.fill(double(0.9971262f));
}

}  // namespace model
