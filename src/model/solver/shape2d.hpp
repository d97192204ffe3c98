#pragma once
// Shape functions of the quadratic 2-D elements (8-node quadrilateral, 6-node triangle), the
// integration rules of the 2-D and 1-D elements, and the work tables that SHAPE2D fills for the
// element routines.
//
// Kept between calls, for the life of the process (SHAPE2D_CACHE): each rule's tables once
// built, and the previous request's node count and rule (a request equal to it leaves the work
// tables alone).
//
// Local coordinates: quadrilateral (family 1) xi, eta in [-1, 1]; triangle (family 2) xi, eta are
// two area coordinates (the third is 1 - xi - eta); line s in [0, 1]. Node order: corners first
// of each side, counter-clockwise, a mid-side node after the corner at which its side begins.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/blkshp2.hpp"

namespace model {

/// Weights of the 7-point triangle rule (sum 1/2).
inline constexpr Array1<double, 7> GWT7{{{0.1125, 0.06619707639425, 0.06619707639425, 0.06619707639425,
                                          0.06296959027241, 0.06296959027241, 0.06296959027241}}};
/// Weights of the 3 x 3 quadrilateral rule (sum 4).
inline constexpr Array1<double, 9> GWT9{
    {{0.30864197530863, 0.49382716049379, 0.30864197530863, 0.49382716049379, 0.79012345679006, 0.49382716049379,
      0.30864197530863, 0.49382716049379, 0.30864197530863}}};
/// Weights of the 16-point triangle rule (sum 1/2): equal values for each mirrored point pair.
inline constexpr Array1<double, 16> GWT16T{
    {{0.005423225910526, 0.005423225910526, 0.010167259564479, 0.010167259564479, 0.02258404928237, 0.02258404928237,
      0.042339724521747, 0.042339724521747, 0.035388067898086, 0.035388067898086, 0.06634421610705, 0.06634421610705,
      0.023568368193383, 0.023568368193383, 0.044185088522362, 0.044185088522362}}};
/// Weights of the 4 x 4 quadrilateral rule (sum 4), in point order.
inline constexpr Array1<double, 16> GWT16Q{
    {{0.1210029932856021, 0.2268518518518519, 0.2268518518518519, 0.1210029932856021, 0.2268518518518519,
      0.4252933030106941, 0.4252933030106941, 0.2268518518518519, 0.2268518518518519, 0.4252933030106941,
      0.4252933030106941, 0.2268518518518519, 0.1210029932856021, 0.2268518518518519, 0.2268518518518519,
      0.1210029932856021}}};

/// Quadratic line functions N_1..N_3 at the four Gauss points on [0, 1] (column i = point i).
inline constexpr Array2<float, 3, 4> SHN1D{
    {{0.8013461f, 0.2584441f, -0.0597902f, 0.2277840f, 0.8844129f, -0.1121970f, -0.1121970f, 0.8844129f, 0.2277840f,
      -0.0597902f, 0.2584441f, 0.8013461f}}};
/// dN_k/ds of the line functions at the same points.
inline constexpr Array2<float, 3, 4> SHD1D{{{-2.722273f, 3.444546f, -0.722273f, -1.679962f, 1.359924f, 0.320038f,
                                             -0.320038f, -1.359924f, 1.679962f, 0.722273f, -3.444546f, 2.722273f}}};

/// N_k at (xi, eta); family 1 the quadrilateral, any other the triangle. A node number outside
/// 2..8 (quadrilateral) or 2..6 (triangle) gives node 1's function.
double SHP2V(int32_t family, int32_t k, double xi, double eta);
/// dN_k/dxi at (xi, eta), as SHP2V.
double SHP2DXI(int32_t family, int32_t k, double xi, double eta);
/// dN_k/deta at (xi, eta), as SHP2V.
double SHP2DETA(int32_t family, int32_t k, double xi, double eta);

/// Fills the work tables of BLKSHP2 for an element of NCN nodes (6 the triangle, any other the
/// quadrilateral) and the rule of NGP points: triangle 7 or 16; quadrilateral 9 (3 x 3), 4 (2 x 2)
/// or 16 (4 x 4). Each rule's values are computed once per process, on its first request.
/// Requires NCN <= 8 and NGP no more than the rule's point count. A request equal to the previous
/// one leaves the tables as they are (they hold that copy already): nothing else may write them.
void SHAPE2D(int32_t NCN, int32_t NGP);

/// The work tables that SHAPE2D(NCN, NGP) would leave, in a copy of BLKSHP2 (which stays as it
/// is): for element routines on other threads.
BlkShp2 shape2d_tables(int32_t NCN, int32_t NGP);

/// Integration points of the rule that SHAPE2D(NCN, NGP) selects: `count` points, point p
/// (0-based) at (xi_eta[p][0], xi_eta[p][1]).
struct RulePoints {
    int count;
    const double (*xi_eta)[2];
};
RulePoints shape2d_points(int32_t NCN, int32_t NGP);

}  // namespace model
