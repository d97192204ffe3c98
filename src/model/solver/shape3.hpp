#pragma once
// Integration rules of the quadratic three-dimensional elements and the work tables that
// SHAPE3A and SHAPE3B fill for the element routine. Each rule's shape-function values and local
// derivatives are computed once per process, on the rule's first request (SHAPE3_CACHE), and
// copied into the work tables of BLKSHP3 on every request.
//
// Rules (points in order, weights summing to the reference volume):
// - brick, 27 points: 3 x 3 x 3 Gauss; xi fastest (-a, 0, a), then eta (-a, 0, a), then zeta
//   (a, 0, -a); weights GWT27B, sum 8;
// - brick, 8 points: 2 x 2 x 2 Gauss, weight 1 each;
// - brick, 64 points: 4 x 4 x 4 Gauss; xi fastest (-p, -q, q, p), then eta, then zeta
//   (p, q, -q, -p); weights 8 GWT64B, sum 8;
// - wedge, 21 points: the 7-point triangle rule at zeta = -a, 0, a; weights GWT21W, sum 2;
// - wedge, 64 points: WEDGEGP's rule; weights 2 WEDWT, sum 2;
// - pyramid, 27 points: three levels xi = 1 - g (the 3-point Gauss rule for the weight g^2) with
//   the 3 x 3 Gauss points scaled to the section at each; weights GWT27P, sum 4/3;
// - tetrahedron, 21 points: three levels f (the same rule) with the 7-point triangle rule on the
//   section xi + eta + zeta = f; weights GWT21T, sum 1/6.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/blkshp3.hpp"
#include "model/common/shape3_cache.hpp"

namespace model {

namespace detail {
constexpr Array1<double, 27> brick27_weights() {
    constexpr int w[3] = {5, 8, 5};
    Array1<double, 27> t{};
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                t.v[std::size_t(9 * z + 3 * y + x)] = double(w[x] * w[y] * w[z]) * (8.0 / 5832.0);
    return t;
}
constexpr Array1<double, 64> brick64_weights() {
    constexpr double w[4] = {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269};
    Array1<double, 64> t{};
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) t.v[std::size_t(16 * z + 4 * y + x)] = w[x] * w[y] * w[z];
    return t;
}
}  // namespace detail

/// Weights of the 27-point brick rule: the products of (5/9, 8/9, 5/9), held as 125, 200, 320
/// or 512 times 8/5832 (sum 8).
inline constexpr Array1<double, 27> GWT27B = detail::brick27_weights();
/// Products of the four Gauss-Legendre weights on [0, 1] in the 64-point brick's point order
/// (sum 1); the brick's weights are 8 times these.
inline constexpr Array1<double, 64> GWT64B = detail::brick64_weights();
/// Weights of the 21-point wedge rule: twice the 7-point triangle weights times 5/9, 8/9, 5/9
/// for the three levels (sum 2).
inline constexpr Array1<double, 21> GWT21W{
    {{0.125,         0.073552310467, 0.073552310467, 0.073552310467, 0.069966211915, 0.069966211915, 0.069966211915,
      0.20000000298, 0.117683693767, 0.117683693767, 0.117683693767, 0.111945934594, 0.111945934594, 0.111945934594,
      0.125,         0.073552310467, 0.073552310467, 0.073552310467, 0.069966211915, 0.069966211915, 0.069966211915}}};
/// Weights of the 27-point pyramid rule: per level four corner, four mid-side and one centre
/// weight (sum 4/3).
inline constexpr Array1<double, 27> GWT27P{
    {{0.00924404338,  0.00924404338,  0.00924404338,  0.00924404338,  0.014790469781, 0.014790469781, 0.014790469781,
      0.014790469781, 0.023664752021, 0.045137733221, 0.045137733221, 0.045137733221, 0.045137733221, 0.072220370173,
      0.072220370173, 0.072220370173, 0.072220370173, 0.115552596748, 0.048498872668, 0.048498872668, 0.048498872668,
      0.048498872668, 0.077598199248, 0.077598199248, 0.077598199248, 0.077598199248, 0.124157115817}}};
/// Weights of the 21-point tetrahedron rule, per level in the triangle rule's point order
/// (sum 1/6).
inline constexpr Array1<double, 21> GWT21T{
    {{0.003369453363, 0.001982648391, 0.001982648391, 0.001982648391, 0.001885982929, 0.001885982929, 0.001885982929,
      0.0164526999,   0.009681072086, 0.009681072086, 0.009681072086, 0.009209064767, 0.009209064767, 0.009209064767,
      0.01767783612,  0.010401964188, 0.010401964188, 0.010401964188, 0.009894808754, 0.009894808754, 0.009894808754}}};

/// Fills the work tables for an element of NCN nodes with a standard rule: NCN 20 the brick with
/// 8 points when NGP = 8 and 27 otherwise; 15 the wedge, 21 points; 10 the tetrahedron, 21
/// points; any other NCN the pyramid, 27 points. Copies points 1..min(NGP, the rule's count) and
/// nodes 1..min(NCN, the family's count).
void SHAPE3A(int32_t NCN, int32_t NGP);

/// As SHAPE3A with the 64-point rules: NCN 15 the wedge (WEDGEGP's points), any other NCN the
/// brick. A pyramid (NCN 13) or tetrahedron (NCN 10) has no 64-point rule and gets its own
/// standard rule of 27 or 21 points.
void SHAPE3B(int32_t NCN, int32_t NGP);

/// The rule that a request for NCN nodes and NGP points selects (NGP 64 as SHAPE3B, any other
/// as SHAPE3A), built when this is its first request. Its count is the number of points that
/// the request copies when NGP is at least that count.
const Rule3& shape3_rule(int32_t NCN, int32_t NGP);

}  // namespace model
