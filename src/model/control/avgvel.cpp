#include "model/control/avgvel.hpp"

#include "model/common/input_stop.hpp"

namespace model {

void AVGVEL(float& /*T*/) { not_built("AVGVEL", "a DGRAV card"); }

}  // namespace model
