#include "driver/polygeom.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace driver {

namespace {

// Vertex i of the closed ring (i = 0..N, vertex N is vertex 0 again).
inline std::size_t ring(int32_t i, int32_t N) { return std::size_t(i == N ? 0 : i); }

// Whether the edge from (xa, ya) to (xb, yb), whose y values lie strictly on both sides of PY,
// crosses the ray from (PX, PY) towards +x strictly right of the point.
bool crosses_right(double xa, double ya, double xb, double yb, double PX, double PY) {
    if (PX < xa && PX < xb) return true;
    if (!(PX < xa || PX < xb)) return false;
    double x1 = xa, y1 = ya, x2 = xb, y2 = yb;
    if (xb < xa) {
        x1 = xb, y1 = yb, x2 = xa, y2 = ya;
    }
    const double m = (y2 - y1) / (x2 - x1);
    return (m > 0.0 && PY - y1 > (PX - x1) * m) || (m < 0.0 && PY - y1 < (PX - x1) * m);
}

// A sum of doubles kept exactly, as components that do not overlap (each smaller than half a
// unit in the last place of the next): the sum is zero exactly when no component is left.
class ExactSum {
public:
    void add(double b) {
        std::size_t k = 0;
        double q = b;
        for (std::size_t i = 0; i < n_; ++i) {
            const double s = q + c_[i];
            const double bv = s - q;
            const double e = (q - (s - bv)) + (c_[i] - bv);
            if (e != 0.0) c_[k++] = e;
            q = s;
        }
        if (q != 0.0) c_[k++] = q;
        n_ = k;
    }
    /// a * b, exactly: the rounded product and its rounding error.
    void add_product(double a, double b) {
        const double p = a * b;
        add(std::fma(a, b, -p));
        add(p);
    }
    bool zero() const { return n_ == 0; }

private:
    std::array<double, 40> c_{};
    std::size_t n_ = 0;
};

// a - b exactly, as its rounded value and the rounding error.
std::array<double, 2> exact_difference(double a, double b) {
    const double s = a - b;
    const double bv = a - s;
    return {s, (a - (s + bv)) + (bv - b)};
}

// Whether (PX, PY) lies exactly on the line through (xa, ya) and (xb, yb): the cross product
// (xb - xa)(PY - ya) - (yb - ya)(PX - xa) evaluated without rounding.
bool on_line(double xa, double ya, double xb, double yb, double PX, double PY) {
    const auto dx = exact_difference(xb, xa), dpy = exact_difference(PY, ya);
    const auto dy = exact_difference(yb, ya), dpx = exact_difference(PX, xa);
    ExactSum sum;
    for (double u : dx)
        for (double v : dpy) sum.add_product(u, v);
    for (double u : dy)
        for (double v : dpx) sum.add_product(-u, v);
    return sum.zero();
}

// Whether (PX, PY) lies on the closed ring x, y (n edges, vertex n repeating vertex 0).
bool on_boundary(const std::vector<double>& x, const std::vector<double>& y, double PX, double PY) {
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const double xa = x[i], ya = y[i], xb = x[i + 1], yb = y[i + 1];
        if (std::min(ya, yb) > PY || std::max(ya, yb) < PY) continue;
        if (std::min(xa, xb) > PX || std::max(xa, xb) < PX) continue;
        if (ya == yb || on_line(xa, ya, xb, yb, PX, PY)) return true;
    }
    return false;
}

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
        if (!std::isfinite(x_[std::size_t(i)]) || !std::isfinite(y_[std::size_t(i)])) finite_ = false;
        if (!std::isnan(y_[std::size_t(i)])) heights_.push_back(y_[std::size_t(i)]);
    }
    std::sort(heights_.begin(), heights_.end());
    heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
}

int32_t PreparedPolygon::inside(double PX, double PY) const {
    // Right of the vertices' box, or level with its top or bottom, no edge counts.
    if (!(PY > ylo_ && PY < yhi_ && PX < xhi_)) return 0;
    if (std::binary_search(heights_.begin(), heights_.end(), PY)) return level_inside(PX, PY);
    int32_t crossings = 0;
    const std::size_t n = x_.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double ya = y_[i], yb = y_[i + 1];
        if ((ya < PY && PY < yb) || (yb < PY && PY < ya)) crossings += crosses_right(x_[i], ya, x_[i + 1], yb, PX, PY);
    }
    return crossings % 2;
}

int32_t PreparedPolygon::level_inside(double PX, double PY) const {
    // Two counts of the crossings right of the point. `strict` takes the edges whose y values
    // lie strictly on both sides of PY. `passing` also takes, where a vertex lies at PY, the
    // edge that leaves it upwards: the boundary crosses there when it passes through the
    // vertex and not when it only touches it (a vertex at PY counts as below the ray).
    int32_t strict = 0, passing = 0;
    const std::size_t n = x_.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double ya = y_[i], yb = y_[i + 1];
        if (ya == PY || yb == PY) {
            if (ya == PY && yb > PY && PX < x_[i]) ++passing;
            if (yb == PY && ya > PY && PX < x_[i + 1]) ++passing;
        } else if (((ya < PY && PY < yb) || (yb < PY && PY < ya)) && crosses_right(x_[i], ya, x_[i + 1], yb, PX, PY)) {
            ++strict;
            ++passing;
        }
    }
    // A point on the boundary keeps the strict count (so on an axis-parallel rectangle the left
    // side is inside, the right, lower and upper sides outside); any other point is inside when
    // the boundary passes it an odd number of times.
    return (on_boundary(x_, y_, PX, PY) ? strict : passing) % 2;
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
