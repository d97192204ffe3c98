#pragma once
// The Jacobian of a plane element's local coordinates at one integration point.

#include <cstdint>

namespace model {

/// The Jacobian of an element's local coordinates at one integration point: the sums of the
/// local derivatives `sx`, `se` of the shape functions times the node coordinates x, y, node by
/// node in node order.
struct Jacobian {
    double j11, j12, j21, j22;
    double det() const { return j11 * j22 - j12 * j21; }
};

/// Jacobian over `ncn` nodes.
inline Jacobian jacobian(const double* sx, const double* se, const float* x, const float* y, int32_t ncn) {
    Jacobian J{0.0, 0.0, 0.0, 0.0};
    for (int32_t j = 0; j < ncn; ++j) {
        J.j11 += sx[j] * x[j];
        J.j12 += sx[j] * y[j];
        J.j21 += se[j] * x[j];
        J.j22 += se[j] * y[j];
    }
    return J;
}

/// Jacobian over a node count fixed at compile time (the same sums, unrolled).
template <int32_t NC>
inline Jacobian jacobian(const double* sx, const double* se, const float* x, const float* y) {
    return jacobian(sx, se, x, y, NC);
}

}  // namespace model
