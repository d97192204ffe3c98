#include "model/processes/algsrc.hpp"

#include "model/processes/kinetics.hpp"

namespace model {

// Light-driven kinetics come with the heat budget; until then a run carrying them stops.
void ALGSRC(int32_t, const SrcPoint&) { kinetics_unavailable(10); }
void coliform_terms(int32_t, const SrcPoint&) { kinetics_unavailable(15); }

}  // namespace model
