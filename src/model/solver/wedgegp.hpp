#pragma once
// The 64-point integration rule of the 15-node wedge.

namespace model {

/// Fills WEDXI, WEDETA, WEDZET and WEDWT of BLKSHP3 with the 64-point wedge rule: the 4-point
/// Gauss-Legendre rule in zeta, times the collapsed product over the triangle of a 4-point
/// Gauss-Jacobi rule (weight e on [0, 1]) in e = 1 - xi and the 4-point Gauss-Legendre rule
/// along eta = e z. Computed in 8-byte arithmetic and stored as 4-byte reals; the weights sum
/// to 1, half the wedge's volume.
void WEDGEGP();

}  // namespace model
