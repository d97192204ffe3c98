#include "model/solver/coefv.hpp"

#include "model/solver/coefs.hpp"

namespace model {

// The station-weights runs use only two-dimensional horizontal elements; meeting an element of
// this kind stops the run rather than leaving it out of the equations.
void COEFV(int32_t& N, int32_t& MODE) {
    (void)MODE;
    element_kind_unavailable("COEFV", N);
}

}  // namespace model
