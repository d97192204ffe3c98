#pragma once
// A flat-bed box of the layered whole-model runs whose corner nodes carry one or two layers, so
// that its columns hold bricks, wedges, pyramids and tetrahedra.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "model/runs/model_run_fixture.hpp"

namespace modelrun {

// Cells [i, i + 1] x [0, 1] for i = 0..3: quadrilaterals, except cell 2, split into two
// triangles along its diagonal (2, 0) - (3, 1). Interior mid-side nodes sit off their sides'
// midpoints, so that the elements are curved as well; the box's sides stay straight (the
// linear profile has no flux through them).
struct Box {
    Mesh mesh;
    std::map<int32_t, int32_t> layers;  // corner node: layer count

    int32_t node(double x, double y) {
        for (std::size_t n = 0; n < at.size(); ++n)
            if (at[n][0] == x && at[n][1] == y) return int32_t(n) + 1;
        at.push_back({x, y});
        // The mesh keeps the node's own position: some sit off the grid's points.
        double px = x, py = y;
        if (x == 1.0 && y == 0.5) px = 0.95, py = 0.55;
        if (x == 2.0 && y == 0.5) px = 2.08;
        if (y == 0.0 && x == 1.5) px = 1.43;
        mesh.nodes.push_back({px, py, -2.0f});
        return int32_t(at.size());
    }
    Element element(const std::vector<std::array<double, 2>>& pts) {
        Element e;
        for (std::size_t k = 0; k < pts.size(); ++k) e.nop[k] = node(pts[k][0], pts[k][1]);
        return e;
    }
    std::vector<std::array<double, 2>> at;
};

inline Box layered_box() {
    Box b;
    for (int i : {0, 1, 3}) {
        const double x = i;
        b.mesh.elements.push_back(
            b.element({{x, 0}, {x + 0.5, 0}, {x + 1, 0}, {x + 1, 0.5}, {x + 1, 1}, {x + 0.5, 1}, {x, 1}, {x, 0.5}}));
    }
    b.mesh.elements.push_back(b.element({{2, 0}, {2.5, 0}, {3, 0}, {3, 0.5}, {3, 1}, {2.5, 0.5}}));
    b.mesh.elements.push_back(b.element({{2, 0}, {2.5, 0.5}, {3, 1}, {2.5, 1}, {2, 1}, {2, 0.5}}));
    // Two layers at x = 0, 1, 3 and 4, one at x = 2: the quadrilateral over [1, 2] ends in a
    // wedge, the triangles (layers 1, 2, 2 and 1, 2, 1) in a pyramid and a tetrahedron.
    for (std::size_t n = 0; n < b.at.size(); ++n) {
        const double x = b.at[n][0], y = b.at[n][1];
        if (std::floor(x) != x || (y != 0.0 && y != 1.0)) continue;  // mid-side nodes
        b.layers[int32_t(n) + 1] = x == 2.0 ? 1 : 2;
    }
    return b;
}

}  // namespace modelrun
