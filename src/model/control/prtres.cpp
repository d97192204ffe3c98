#include "model/control/prtres.hpp"

namespace model {

// The printed results listing is not part of this build: nothing is written. It reads only,
// so no result of the model depends on it.
void PRTRES(float& /*T*/) {}

}  // namespace model
