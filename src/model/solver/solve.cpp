/*
 * Picks who runs a solver call: the accelerator when Accelerator::takes() is true, otherwise FRONT
 * or RESOL directly. FRONT is preceded by forgo_front; RESOL has no such step. Plane areas pass
 * straight to coef2_areas.
 */
#include "model/solver/solve.hpp"

#include "model/solver/parallel/accelerator.hpp"
#include "model/solver/parallel/element_pass.hpp"
#include "model/solver/resol.hpp"

namespace model {

void solve_front(int32_t& MODE, ElementRoutine element) {
    if (Accelerator::takes()) {
        Accelerator::front(MODE, element);
        return;
    }
    Accelerator::forgo_front();
    FRONT(MODE, element);
}

void solve_resol(int32_t& MODE, ElementRoutine element) {
    if (Accelerator::takes()) Accelerator::resol(MODE, element);
    else RESOL(MODE, element);
}

void plane_areas(const std::vector<int32_t>& elements) { coef2_areas(elements); }

}  // namespace model
