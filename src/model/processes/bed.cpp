#include "model/processes/bed.hpp"

#include "model/common/input_stop.hpp"

namespace model {

void BED() { not_built("BED", "cohesive sediment"); }

}  // namespace model
