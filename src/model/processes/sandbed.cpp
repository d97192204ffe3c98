#include "model/processes/sandbed.hpp"

#include "model/common/input_stop.hpp"

namespace model {

void SANDRELX() { not_built("SANDRELX", "a SAND constituent"); }

void SANDBED() { not_built("SANDBED", "a SAND constituent"); }

}  // namespace model
