#include "model/processes/sediment.hpp"

#include "model/processes/not_built.hpp"

namespace model {

void SEDIMENT() { not_built("SEDIMENT", "a SAND constituent"); }

}  // namespace model
