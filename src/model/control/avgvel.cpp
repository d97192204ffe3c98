#include "model/control/avgvel.hpp"

namespace model {

// Not part of this build: runs without DGRAV cards never call it. `UAVG` and `VAVG` stay 0,
// as before the first averaging window completes.
void AVGVEL(float& /*T*/) {}

}  // namespace model
