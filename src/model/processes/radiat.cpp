#include "model/processes/radiat.hpp"

#include "model/common/blkcon.hpp"
#include "model/common/input_stop.hpp"

namespace model {

void RADIAT() {
    const Blkcon& con = BLKCON;
    const char* input = con.ITEMP > 0 && con.IPASSK(con.ITEMP) != 0 ? "a solved TEMP constituent"
                        : con.IALG > 0                               ? "an ALGAE constituent"
                                                                     : "a COLIF constituent";
    not_built("RADIAT", input);
}

}  // namespace model
