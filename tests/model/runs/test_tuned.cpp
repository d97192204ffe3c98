// The tuned and the reference bodies of the solver on the two reference grids: whole model calls
// as the station-weights program makes them, then COEF2, FRONT and RESOL on the mesh a call left.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/control/wqmain.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/reference_calls.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/tuned_paths.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using referencecalls::Grid;
using referencecalls::model_call;

TEST(TunedPaths, ReferenceGridsGiveTheSameBitsOnEitherPath) {
    const std::vector<Grid>& grids = referencecalls::grids();
    std::ostringstream console;
    io::set_console(nullptr, &console);
    for (const Grid& g : grids) {
        testsupport::ScratchDir dir("tuned_" + g.name);
        dir.enter();
        std::filesystem::copy_file(testsupport::data_path("reference/" + g.name + "/grid.bin"),
                                   dir.path() / "grid.bin");
        driver::CardImages cards;
        driver::WRTZQKFIL();
        driver::BLDCTL(cards, "grid.bin");

        // Each call eliminates afresh (under the guard the reference call does not reuse the
        // tuned one's factors).
        STORED_FACTOR.forget();
        const std::vector<std::string> wide = model_call(cards, g.stations, dir.path());
        std::optional<tuned::Reference> reference(std::in_place);
        const std::vector<std::string> plain = model_call(cards, g.stations, dir.path());
        reference.reset();
        ASSERT_EQ(wide.size(), plain.size());
        for (std::size_t i = 0; i < wide.size(); ++i) {
            EXPECT_GT(wide[i].size(), 1000u) << g.name << ", file " << i;
            EXPECT_TRUE(wide[i] == plain[i]) << g.name << ", file " << i;
        }

        // The solver routines on the mesh and the solution the call left, right-hand sides of
        // its five tracers (the one pass; the call leaves its pass counter after it).
        BLKCON.NPS = 1;
        io::open(3, "listing.txt");
        io::open(ECHO_CHANNEL, "echo.txt");
        BLK1.LOUT = 3;
        const tunedtest::PathBits w = tunedtest::run_path(false);
        const tunedtest::PathBits p = tunedtest::run_path(true);
        io::close(3);
        io::close(ECHO_CHANNEL);
        EXPECT_GT(BLK1.NSZF, 1000) << g.name;
        EXPECT_GT(tunedtest::nonzero(w.resol), w.resol.size() / 2) << g.name;
        EXPECT_TRUE(w.coef2 == p.coef2) << g.name;
        EXPECT_TRUE(w.front == p.front) << g.name;
        EXPECT_TRUE(w.resol == p.resol) << g.name;
    }
    io::set_console(nullptr, nullptr);
}

}  // namespace
