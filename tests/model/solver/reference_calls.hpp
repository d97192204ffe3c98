#pragma once
// Whole model calls on the two reference grids, as the station-weights program makes them: the
// grids with five stations each, and the files of one call to compare between two ways of
// running the solver.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "model/control/wqmain.hpp"
#include "test_support.hpp"

namespace referencecalls {

struct Grid {
    std::string name;
    std::vector<int32_t> stations;  // grid nodes of five stations
};

inline const std::vector<Grid>& grids() {
    static const std::vector<Grid> g = {{"triangles", {189, 725, 1787, 2687, 3627}},
                                        {"mixed", {206, 1193, 1615, 2024, 2407}}};
    return g;
}

/// The results file, echo file and listing (but for its timing lines) of one model call.
inline std::vector<std::string> model_call(const driver::CardImages& cards, const std::vector<int32_t>& stations,
                                           const std::filesystem::path& dir) {
    driver::write_control_file(cards, 1, stations);
    model::WQMAIN();
    return {testsupport::read_file(dir / "w0.brs"), testsupport::read_file(dir / "MESSTORVEQ.DAT"),
            testsupport::without_timing_lines(testsupport::read_file(dir / "init_weights.OUT"))};
}

}  // namespace referencecalls
