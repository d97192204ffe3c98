#include "model/control/contchk.hpp"

#include "model/common/blk1.hpp"
#include "model/common/input_stop.hpp"

namespace model {

void CONTCHK() {
    if (BLK1.NCL < 1) return;
    not_built("CONTCHK", "continuity lines");
}

}  // namespace model
