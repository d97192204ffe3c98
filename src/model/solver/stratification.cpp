#include "model/solver/stratification.hpp"

#include <cmath>

namespace model {

namespace {

// The factor with x and the power formed in the arithmetic of Real.
template <class Real>
float factor_of(float r) {
    if (r >= 2.0e-7f) return 1.0f;
    const Real x = Real(-0.3048) * Real(r);
    if (x > Real(1.1335e-6)) {
        const Real f = Real(6.888e-5) * std::pow(x, Real(-0.7));
        return f > Real(0.05) ? float(f) : 0.05f;
    }
    return 1.0f;
}

}  // namespace

float stratification_factor(float r) { return factor_of<float>(r); }

float stratification_factor_8(float r) { return factor_of<double>(r); }

}  // namespace model
