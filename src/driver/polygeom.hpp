#pragma once
// Polygon geometry: signed area, centroid and the point-in-polygon test, plus the areas and
// centroids of every polygon of the polygon file.
//
// A polygon is N vertices X[0..N-1], Y[0..N-1]; the ring closes from vertex N back to vertex 1.

#include <cstdint>
#include <vector>

#include "driver/driver_data.hpp"

namespace driver {

/// A = the signed area of the polygon [in] X, Y (N vertices): positive counter-clockwise,
/// negative clockwise; 0 for fewer than 3 vertices or all on one line.
void POLYAREA(int32_t N, const double* X, const double* Y, double& A);

/// CX, CY = the centroid of the polygon [in] X, Y (N vertices) of signed area A (POLYAREA).
/// A polygon of area 0 has no centroid by the area formula; it gets the mean of its vertices
/// (the origin when N < 1).
void POLYCENT(int32_t N, const double* X, const double* Y, double A, double& CX, double& CY);

/// IN = 1 when the point (PX, PY) lies inside the polygon [in] X, Y (N vertices), else 0: the
/// parity of the crossings of its boundary with a ray from the point towards +x, with every
/// vertex's y rounded to 4-byte precision. A vertex at the point's height is one crossing where
/// the boundary passes through it and none where it only touches it. A point on the boundary
/// counts only the edges whose ends lie strictly above and below it: on an axis-parallel
/// rectangle a point on the left side is inside, one on the right, lower or upper side outside.
void INPOLY(int32_t N, const double* X, const double* Y, double PX, double PY, int32_t& IN);

/// The ring of one polygon prepared for many INPOLY tests: the same result as INPOLY, with a
/// bounding-box test in front of the edge loop.
class PreparedPolygon {
public:
    PreparedPolygon(int32_t N, const double* X, const double* Y);
    /// INPOLY's IN for the point (PX, PY).
    int32_t inside(double PX, double PY) const;
    /// No point with y <= ylo() or y >= yhi() or x >= xhi() is inside, nor, when every vertex
    /// is finite, one with x < xlo() (the boundary is crossed an even number of times there).
    double ylo() const { return ylo_; }
    double yhi() const { return yhi_; }
    double xhi() const { return xhi_; }
    double xlo() const { return xlo_; }
    /// Whether every vertex coordinate is finite (else the bounds above are not to be used).
    bool finite() const { return finite_; }

private:
    /// INPOLY's IN for a point level with a vertex.
    int32_t level_inside(double PX, double PY) const;

    std::vector<double> x_, y_;    // N + 1 vertices, y rounded to 4 bytes
    std::vector<double> heights_;  // the vertices' y values as compared, sorted, each once
    double ylo_, yhi_, xhi_, xlo_;
    bool finite_ = true;
};

/// Signed areas and centroids of every polygon into [out] search.PAREA, PCX, PCY.
void polygon_centroids(const Polygons& poly, Search& search);

}  // namespace driver
