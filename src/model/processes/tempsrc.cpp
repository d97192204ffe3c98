#include "model/processes/tempsrc.hpp"

#include "model/processes/kinetics.hpp"

namespace model {

// The heat budget is not part of this build: a run carrying temperature stops.
void TEMPSRC(int32_t, const PointValues&, const PointValues&, float, int32_t, int32_t) {
    kinetics_unavailable(11);
}

}  // namespace model
