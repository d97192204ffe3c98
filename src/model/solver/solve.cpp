// The solve entries of the frontal solver and its re-solution, and the one point that decides
// what runs them: the accelerator unless a Reference guard lives, else the solver alone.

#include <cstdint>

#include "model/solver/front.hpp"
#include "model/solver/parallel/accelerator.hpp"
#include "model/solver/resol.hpp"

namespace model {

namespace {

enum class Solve { Front, Resol };

void solve(Solve which, int32_t& MODE, ElementRoutine element) {
    if (Accelerator::takes()) {
        if (which == Solve::Front) Accelerator::front(MODE, element);
        else Accelerator::resol(MODE, element);
        return;
    }
    if (which == Solve::Front) {
        Accelerator::forgo_front();
        front_core(MODE, element);
    } else {
        resol_core(MODE, element);
    }
}

}  // namespace

void FRONT(int32_t& MODE, ElementRoutine element) { solve(Solve::Front, MODE, element); }

void RESOL(int32_t& MODE, ElementRoutine element) { solve(Solve::Resol, MODE, element); }

}  // namespace model
