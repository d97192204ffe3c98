#include "model/processes/setvel.hpp"

#include "model/common/blkcon.hpp"
#include "model/common/input_stop.hpp"

namespace model {

void SETVEL() { not_built("SETVEL", "an SSED constituent"); }

void BEDSHR() { not_built("BEDSHR", BLKCON.ISSED > 0 ? "an SSED constituent" : "a SAND constituent"); }

void WAVESHR() { not_built("WAVESHR", "an SSED constituent"); }

}  // namespace model
