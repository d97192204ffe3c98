#pragma once
// Whole model calls on a small mesh with the driver's control and constituent files, which a
// test may edit card by card before the run: a scratch directory, captured console, and the
// listing with its timing values masked.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/control/wqmain.hpp"
#include "model/mesh/geomfile.hpp"
#include "test_support.hpp"

namespace runtest {

/// Four six-node triangles over the rectangle x 0..40, y 0..20 (area 800): nodes on a 5 x 3
/// lattice of spacing 10, numbered row by row from (0, 0) (node n at x = 10 ((n - 1) mod 5),
/// y = 10 ((n - 1) div 5)); corners 1, 3, 5, 11, 13, 15. Material type 1, bed at -1.
inline model::GeomFile small_grid() {
    model::GeomFile f;
    f.layout = model::GeomLayout::Long;
    for (int n = 1; n <= 15; ++n) {
        model::GeomNode node;
        node.x = 10.0 * ((n - 1) % 5);
        node.y = 10.0 * ((n - 1) / 5);
        node.AO = -1.0f;
        f.mesh.nodes.push_back(node);
    }
    const int32_t conn[4][6] = {
        {1, 2, 3, 8, 13, 7}, {1, 7, 13, 12, 11, 6}, {3, 4, 5, 10, 15, 9}, {3, 9, 15, 14, 13, 8}};
    for (int e = 0; e < 4; ++e) {
        model::GeomElement el;
        for (int k = 0; k < 6; ++k) el.NOP[std::size_t(k)] = conn[e][k];
        el.IMAT = 1;
        el.ELORD = e + 1;
        f.mesh.elements.push_back(el);
    }
    f.mesh.widths.resize(15);
    return f;
}

using testsupport::crlf_lines;
using testsupport::crlf_text;
using testsupport::Outcome;

class ModelRunTest : public testsupport::ScratchTest {
protected:
    ModelRunTest() : ScratchTest("modelrun") {}
    std::vector<std::string> control;  ///< the control file's lines, written by `run`

    void write_grid(const model::GeomFile& grid) {
        const std::vector<uint8_t> b = model::encode_geom_raw(grid);
        testsupport::write_file(dir.path() / "grid.bin", std::string(b.begin(), b.end()));
    }
    void copy_grid(const std::string& data_file) {
        std::filesystem::copy_file(testsupport::data_path(data_file), dir.path() / "grid.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    /// The driver's constituent file and its control file of its first run with these
    /// station nodes on "grid.bin"; the small grid unless another one is written.
    void driver_files(const std::vector<int32_t>& stations) {
        if (!std::filesystem::exists(dir.path() / "grid.bin")) write_grid(small_grid());
        driver::WRTZQKFIL();
        driver::CardImages cards;
        driver::BLDCTL(cards, "grid.bin");
        driver::write_control_file(cards, 1, stations);
        control = crlf_lines(testsupport::read_file(dir.path() / "w0.txt"));
    }
    /// Index of the first control line that begins with `id` (fails the test when none does).
    std::size_t find(const std::string& id) const {
        for (std::size_t i = 0; i < control.size(); ++i)
            if (control[i].rfind(id, 0) == 0) return i;
        ADD_FAILURE() << "no card " << id;
        return 0;
    }
    /// Replaces the 8-column field `field` (1 = columns 9-16) of control line i.
    void set_field(std::size_t i, int field, const std::string& value) {
        std::string& c = control[i];
        c.resize(std::max<std::size_t>(c.size(), std::size_t(8 + 8 * field)), ' ');
        c.replace(std::size_t(8 * field), 8, std::string(8 - value.size(), ' ') + value);
    }

    /// Writes the control file and runs one model call as the first of a process would: the
    /// element masses and the velocity-record count that earlier calls leave are cleared.
    Outcome run() {
        testsupport::write_file(dir.path() / "w0.txt", crlf_text(control));
        model::BLKLOD.EMASS.fill(0.0);
        model::BLKTIM.IVREC = 0;
        const Outcome o = testsupport::outcome_of([] { model::WQMAIN(); });
        if (o.stopped) io::close_all();
        return o;
    }
    std::string file(const std::string& name) const { return testsupport::read_file(dir.path() / name); }
    /// The listing with the digits of its timing lines blanked.
    std::string listing() const {
        std::vector<std::string> lines = crlf_lines(file("init_weights.OUT"));
        for (std::string& line : lines)
            if (line.find("TIME IN") != std::string::npos)
                for (char& c : line)
                    if (c >= '0' && c <= '9') c = '#';
        return crlf_text(lines);
    }
};

}  // namespace runtest
