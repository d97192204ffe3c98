#include "model/solver/richdif.hpp"

namespace model {

// Not part of this build: diffusion option 4 of three-dimensional runs. Does nothing.
void RICHDIF() {}

}  // namespace model
