#include "model/solver/coef3.hpp"

#include "model/solver/coefs.hpp"

namespace model {

// The station-weights runs use only two-dimensional horizontal elements; meeting an element of
// this kind stops the run rather than leaving it out of the equations.
void COEF3(int32_t& N, int32_t& MODE) {
    (void)MODE;
    element_kind_unavailable("COEF3", N);
}

}  // namespace model
