#include "model/processes/bedlay.hpp"

#include "model/common/input_stop.hpp"

namespace model {

void DEPRATE() { not_built("DEPRATE", "an SSED constituent"); }

void EROSMASS() { not_built("EROSMASS", "an SSED constituent"); }

void EROSSURF() { not_built("EROSSURF", "an SSED constituent"); }

void BEDLAY(int32_t&) { not_built("BEDLAY", "an SSED constituent"); }

}  // namespace model
