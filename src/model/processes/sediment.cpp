#include "model/processes/sediment.hpp"

#include "model/common/input_stop.hpp"

namespace model {

void SEDIMENT() { not_built("SEDIMENT", "a SAND constituent"); }

}  // namespace model
