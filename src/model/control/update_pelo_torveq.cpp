#include "model/control/update_pelo_torveq.hpp"

#include "model/common/input_stop.hpp"

namespace model {

void UPDATE_PELO_TORVEQ() { not_built("UPDATE_PELO_TORVEQ", "an INPELO file"); }

}  // namespace model
