#pragma once
// Shared set-up of the run-control and geometry input tests: a scratch directory with a
// control file, a constituent file and a small binary geometry file; the model's calls up to
// and including INPUT; captured console.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/control/file.hpp"
#include "model/control/input.hpp"
#include "model/mesh/geomfile.hpp"
#include "test_support.hpp"

namespace inputtest {

using testsupport::card;
using testsupport::code_status;
using testsupport::crlf_text;
using testsupport::Outcome;

/// Two 8-node quadrilaterals side by side (x 0..20, y 0..10): bottom row nodes 1..5 at y = 0
/// (x = 0, 5, 10, 15, 20), middle row 6..8 at y = 5 (x = 0, 10, 20), top row 9..13 at y = 10.
/// Element 1: 1 2 3 7 11 10 9 6; element 2: 3 4 5 8 13 12 11 7 (types 1 and 2).
/// Bed elevations -1 - x / 10; every node's position is given.
inline model::GeomFile two_quads(model::GeomLayout layout = model::GeomLayout::Long) {
    model::GeomFile f;
    f.layout = layout;
    const double xs[13] = {0, 5, 10, 15, 20, 0, 10, 20, 0, 5, 10, 15, 20};
    const double ys[13] = {0, 0, 0, 0, 0, 5, 5, 5, 10, 10, 10, 10, 10};
    for (int i = 0; i < 13; ++i) {
        model::GeomNode n;
        n.x = xs[i];
        n.y = ys[i];
        n.ALFA = 0.0f;
        n.AO = float(-1.0 - xs[i] / 10.0);
        f.mesh.nodes.push_back(n);
    }
    const int32_t conn[2][8] = {{1, 2, 3, 7, 11, 10, 9, 6}, {3, 4, 5, 8, 13, 12, 11, 7}};
    for (int e = 0; e < 2; ++e) {
        model::GeomElement el;
        for (int k = 0; k < 8; ++k) el.NOP[std::size_t(k)] = conn[e][k];
        el.IMAT = e + 1;
        el.ELORD = e + 1;
        f.mesh.elements.push_back(el);
    }
    if (layout != model::GeomLayout::Regular) f.mesh.widths.resize(13);
    return f;
}

class InputTest : public testsupport::ScratchTest {
protected:
    InputTest() : ScratchTest("input1") {}

    /// The driver's control file (its 83 fixed images and one boundary card) and
    /// constituent file, with the geometry file "grid.bin".
    void write_driver_files(const model::GeomFile& grid) {
        driver::WRTZQKFIL();
        driver::CardImages cards;
        driver::BLDCTL(cards, "grid.bin");
        const int32_t nodes[1] = {1};
        driver::write_control_file(cards, 1, nodes);
        write_grid(grid);
    }
    void write_grid(const model::GeomFile& grid) {
        const std::vector<uint8_t> b = model::encode_geom_raw(grid);
        testsupport::write_file("grid.bin", std::string(b.begin(), b.end()));
    }

    /// A control file of the driver's file-control block followed by the given cards, then
    /// the driver's initial-condition cards and the rest of its control file.
    /// `file_lines` are added to the file-control block before "ENDFIL".
    void write_control(const std::vector<std::string>& run_cards, const std::vector<std::string>& file_lines = {}) {
        driver::WRTZQKFIL();
        driver::CardImages cards;
        driver::BLDCTL(cards, "grid.bin");
        std::vector<std::string> lines(cards.begin(), cards.begin() + 4);
        lines.insert(lines.end(), file_lines.begin(), file_lines.end());
        lines.push_back(cards[4]);
        lines.insert(lines.end(), run_cards.begin(), run_cards.end());
        for (int i = 79; i < 83; ++i) lines.push_back(cards[std::size_t(i)]);
        lines.push_back("ENDSTEP");
        lines.push_back("ENDDATA");
        testsupport::write_file("w0.txt", crlf_text(lines));
    }

    /// The start of a model call up to and including INPUT.
    Outcome run_input() {
        const Outcome o = testsupport::outcome_of([] {
            model::BLK1.MAXP = 100000;
            model::BLK1.MAXE = 45000;
            model::FILE(1);
            model::INPUT();
        });
        io::close_all();
        return o;
    }

    std::string listing() { return testsupport::read_file("init_weights.OUT"); }
};

/// The driver's run-control cards (images 6 to 79 of its control file).
inline std::vector<std::string> driver_run_cards() {
    driver::CardImages cards;
    driver::BLDCTL(cards, "grid.bin");
    return std::vector<std::string>(cards.begin() + 5, cards.begin() + 79);
}

}  // namespace inputtest
