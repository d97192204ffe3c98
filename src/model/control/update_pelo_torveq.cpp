#include "model/control/update_pelo_torveq.hpp"

namespace model {

void UPDATE_PELO_TORVEQ() {
    // Adds nothing until the data set's reader exists.
}

}  // namespace model
