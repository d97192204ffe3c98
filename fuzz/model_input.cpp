/*
 * Prepares the files of a model call on a 13-node, two-element grid and runs the model's input
 * stage on them. A target switches off the file it supplies itself, so the remaining ones stay
 * fixed while that one varies.
 */
#include "model_input.hpp"

#include <vector>

#include "driver/modelinput.hpp"
#include "fuzz_support.hpp"
#include "model/common/blocks.hpp"
#include "model/control/file.hpp"
#include "model/control/input.hpp"
#include "model/mesh/geomfile.hpp"

namespace fuzzsupport {

void write_model_files(bool control_file, bool constituent_file) {
    model::GeomFile f;
    const double xs[13] = {0, 5, 10, 15, 20, 0, 10, 20, 0, 5, 10, 15, 20};
    const double ys[13] = {0, 0, 0, 0, 0, 5, 5, 5, 10, 10, 10, 10, 10};
    for (int i = 0; i < 13; ++i) f.mesh.nodes.push_back({xs[i], ys[i], 0.0f, float(-1.0 - xs[i] / 10.0)});
    f.mesh.widths.resize(13);
    // Corners and mid-side nodes alternate around each element; both hold the shared edge at x =
    // 10, as 3, 7, 11 and as 11, 7, 3.
    const int32_t conn[2][8] = {{1, 2, 3, 7, 11, 10, 9, 6}, {3, 4, 5, 8, 13, 12, 11, 7}};
    for (int e = 0; e < 2; ++e) {
        model::GeomElement el;
        for (int k = 0; k < 8; ++k) el.NOP[std::size_t(k)] = conn[e][k];
        el.IMAT = 1;
        el.ELORD = e + 1;
        f.mesh.elements.push_back(el);
    }
    const std::vector<uint8_t> grid = model::encode_geom_raw(f);
    write("grid.bin", grid.data(), grid.size());
    if (constituent_file) driver::WRTZQKFIL();
    if (control_file) {
        driver::CardImages cards;
        driver::BLDCTL(cards, "grid.bin");
        const int32_t nodes[1] = {7};
        driver::write_control_file(cards, 1, nodes);
    }
}

void model_input() {
    model::BLK1.MAXP = 100000;
    model::BLK1.MAXE = 45000;
    model::FILE(1);
    model::INPUT();
}

}  // namespace fuzzsupport
