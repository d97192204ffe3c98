#pragma once
// Whole model calls in a scratch directory on the reference grid of six-node triangles, with
// the driver's own control and constituent files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "model/control/wqmain.hpp"
#include "test_support.hpp"

namespace modeltest {

class ReferenceRunTest : public testsupport::ScratchTest {
protected:
    explicit ReferenceRunTest(const std::string& tag) : ScratchTest(tag) {}
    void SetUp() override {
        ScratchTest::SetUp();
        std::filesystem::copy_file(testsupport::data_path("reference/triangles/grid.bin"), dir.path() / "grid.bin");
        driver::WRTZQKFIL();
        driver::BLDCTL(cards, "grid.bin");
    }
    /// Writes the control file of run 1 for the stations and makes one model call on it.
    void call_model(const std::vector<int32_t>& stations) {
        driver::write_control_file(cards, 1, stations);
        model::WQMAIN();
    }
    driver::CardImages cards;
};

}  // namespace modeltest
