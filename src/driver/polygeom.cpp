#include "driver/polygeom.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace driver {

namespace {

// Vertex i of the closed ring (i = 0..N, vertex N is vertex 0 again).
inline std::size_t ring(int32_t i, int32_t N) { return std::size_t(i == N ? 0 : i); }

}  // namespace

void POLYAREA(int32_t N, const double* X, const double* Y, double& A) {
    A = 0.0;
    for (int32_t i = 0; i < N; ++i) {
        std::size_t a = ring(i, N), b = ring(i + 1, N);
        A += (X[a] * Y[b] - X[b] * Y[a]) / 2.0;
    }
}

void POLYCENT(int32_t N, const double* X, const double* Y, double A, double& CX, double& CY) {
    if (A == 0.0) {
        // No area to weigh by: the vertices' mean keeps the centroid on the polygon's points.
        CX = 0.0;
        CY = 0.0;
        if (N < 1) return;
        for (int32_t i = 0; i < N; ++i) {
            CX += X[i];
            CY += Y[i];
        }
        CX /= double(N);
        CY /= double(N);
        return;
    }
    double sx = 0.0, sy = 0.0;
    for (int32_t i = 0; i < N; ++i) {
        std::size_t a = ring(i, N), b = ring(i + 1, N);
        double c = X[a] * Y[b] - X[b] * Y[a];
        sx += (X[a] + X[b]) * c;
        sy += (Y[a] + Y[b]) * c;
    }
    CX = sx / (6.0 * A);
    CY = sy / (6.0 * A);
}

PreparedPolygon::PreparedPolygon(int32_t N, const double* X, const double* Y)
    : ylo_(std::numeric_limits<double>::infinity()),
      yhi_(-std::numeric_limits<double>::infinity()),
      xhi_(-std::numeric_limits<double>::infinity()),
      xlo_(std::numeric_limits<double>::infinity()) {
    if (N < 1) return;  // no edges: nothing is inside (the box is empty)
    x_.resize(std::size_t(N) + 1);
    y_.resize(std::size_t(N) + 1);
    for (int32_t i = 0; i <= N; ++i) {
        std::size_t a = ring(i, N);
        x_[std::size_t(i)] = X[a];
        // The edge test compares against y values held in 4 bytes.
        y_[std::size_t(i)] = double(float(Y[a]));
    }
    for (int32_t i = 0; i < N; ++i) {
        ylo_ = std::min(ylo_, y_[std::size_t(i)]);
        yhi_ = std::max(yhi_, y_[std::size_t(i)]);
        xhi_ = std::max(xhi_, x_[std::size_t(i)]);
        xlo_ = std::min(xlo_, x_[std::size_t(i)]);
    }
    for (int32_t i = 0; i < N; ++i) {
        if (!std::isfinite(x_[std::size_t(i)]) || !std::isfinite(y_[std::size_t(i)])) finite_ = false;
        else heights_.push_back(y_[std::size_t(i)]);
    }
    std::sort(heights_.begin(), heights_.end());
    heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
}

int32_t PreparedPolygon::inside(double PX, double PY) const {
    // An edge counts only with PY strictly between its y values and PX below one of its x
    // values, so outside this box no edge counts.
    if (!(PY > ylo_ && PY < yhi_ && PX < xhi_)) return 0;
    int32_t crossings = 0;
    const std::size_t n = x_.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        double ya = y_[i], yb = y_[i + 1];
        if (!((ya < PY && PY < yb) || (yb < PY && PY < ya))) continue;
        double xa = x_[i], xb = x_[i + 1];
        if (PX < xa && PX < xb) {
            ++crossings;
        } else if (PX < xa || PX < xb) {
            double x1 = xa, y1 = ya, x2 = xb, y2 = yb;
            if (xb < xa) {
                x1 = xb, y1 = yb, x2 = xa, y2 = ya;
            }
            double m = (y2 - y1) / (x2 - x1);
            if ((m > 0.0 && PY - y1 > (PX - x1) * m) || (m < 0.0 && PY - y1 < (PX - x1) * m)) ++crossings;
        }
    }
    return crossings % 2;
}

void INPOLY(int32_t N, const double* X, const double* Y, double PX, double PY, int32_t& IN) {
    IN = PreparedPolygon(N, X, Y).inside(PX, PY);
}

void polygon_centroids(const Polygons& poly, Search& search) {
    const std::size_t n = std::size_t(poly.NPOLY);
    search.PAREA.assign(n, 0.0);
    search.PCX.assign(n, 0.0);
    search.PCY.assign(n, 0.0);
    for (int32_t p = 1; p <= poly.NPOLY; ++p) {
        std::vector<double> x = poly.xs(p), y = poly.ys(p);
        const int32_t N = int32_t(x.size());
        std::size_t k = std::size_t(p - 1);
        POLYAREA(N, x.data(), y.data(), search.PAREA[k]);
        POLYCENT(N, x.data(), y.data(), search.PAREA[k], search.PCX[k], search.PCY[k]);
    }
}

}  // namespace driver
