/*
 * Copies one polygon's vertices, which lie NPOLY apart in the tables, into contiguous arrays.
 */
#include "driver/driver_data.hpp"

namespace driver {

namespace {
// Clamps the count to 0..MAXVERT, the table's columns: 120 gives 99.
std::size_t stored(int32_t nv) { return std::size_t(nv < 0 ? 0 : nv < MAXVERT ? nv : MAXVERT); }
}  // namespace

std::vector<double> Polygons::xs(int32_t p) const {
    std::vector<double> v(stored(nv(p)));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = PX(p, int32_t(i + 1));
    return v;
}

std::vector<double> Polygons::ys(int32_t p) const {
    std::vector<double> v(stored(nv(p)));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = PY(p, int32_t(i + 1));
    return v;
}

}  // namespace driver
