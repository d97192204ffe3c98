// The tuned and the reference bodies of the solver on the two reference grids: whole model calls
// as the station-weights program makes them, then COEF2, FRONT and RESOL on the mesh a call left.
#include <gtest/gtest.h>

#include <cstring>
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
#include "model/solver/parallel/element_reuse.hpp"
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

// Each compilation of the tuned bodies in turn, as far as this processor runs it, on the
// reference grids: every file of a whole model call, and COEF2, FRONT and RESOL on the mesh it
// left, bit for bit those of the reference bodies.
class TunedCompilations : public ::testing::TestWithParam<tuned::Compilation> {};

const char* name_of(tuned::Compilation c) {
    switch (c) {
        case tuned::Compilation::plain: return "plain";
        case tuned::Compilation::wide: return "wide";
        case tuned::Compilation::wider: return "wider";
    }
    return "?";
}

TEST_P(TunedCompilations, GiveTheReferenceBitsOnTheReferenceGrids) {
    const tuned::Compilation c = GetParam();
    if (!tuned::processor_runs(c))
        GTEST_SKIP() << "this processor cannot run the " << name_of(c)
                     << " compilation (it lacks AVX2, or AVX-512 F, VL, DQ and BW): not compared here";
    std::ostringstream console;
    io::set_console(nullptr, &console);
    for (const Grid& g : referencecalls::grids()) {
        testsupport::ScratchDir dir(std::string("compilation_") + name_of(c) + "_" + g.name);
        dir.enter();
        std::filesystem::copy_file(testsupport::data_path("reference/" + g.name + "/grid.bin"),
                                   dir.path() / "grid.bin");
        driver::CardImages cards;
        driver::WRTZQKFIL();
        driver::BLDCTL(cards, "grid.bin");

        // The compilation computes every element and eliminates afresh.
        STORED_FACTOR.forget();
        ELEMENT_REUSE.forget();
        std::vector<std::string> files;
        {
            const tuned::Narrowest only(c);
            ASSERT_EQ(tuned::use_wide(), c != tuned::Compilation::plain);
            ASSERT_EQ(tuned::use_wider(), c == tuned::Compilation::wider);
            files = model_call(cards, g.stations, dir.path());
        }
        std::vector<std::string> plain;
        {
            const tuned::Reference reference;
            plain = model_call(cards, g.stations, dir.path());
        }
        ASSERT_EQ(files.size(), plain.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_GT(files[i].size(), 1000u) << g.name << ", file " << i;
            EXPECT_TRUE(files[i] == plain[i]) << g.name << ", file " << i;
        }

        BLKCON.NPS = 1;
        io::open(3, "listing.txt");
        io::open(ECHO_CHANNEL, "echo.txt");
        BLK1.LOUT = 3;
        tunedtest::PathBits w;
        {
            const tuned::Narrowest only(c);
            w = tunedtest::run_path(false);
        }
        const tunedtest::PathBits p = tunedtest::run_path(true);
        io::close(3);
        io::close(ECHO_CHANNEL);
        EXPECT_GT(tunedtest::nonzero(w.coef2), w.coef2.size() / 2) << g.name;
        EXPECT_TRUE(w.coef2 == p.coef2) << g.name;
        EXPECT_TRUE(w.front == p.front) << g.name;
        EXPECT_TRUE(w.resol == p.resol) << g.name;
    }
    io::set_console(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(TunedPaths, TunedCompilations,
                         ::testing::Values(tuned::Compilation::plain, tuned::Compilation::wide,
                                           tuned::Compilation::wider),
                         [](const ::testing::TestParamInfo<tuned::Compilation>& info) {
                             return std::string(name_of(info.param));
                         });

// Writes field over the columns of card from column (0-based) on.
void put(std::string& card, std::size_t column, const char* field) { card.replace(column, std::strlen(field), field); }

// Two model calls in turn on one thread, the second after a change of its input: the matrix
// pass of the second call takes the results of the elements whose words did not change from the
// first, and its files are those of the reference path's second call, bit for bit. Each change
// reaches the second call's files (they differ from those of the unchanged input).
TEST(TunedPaths, ElementResultsReusedFromAnEarlierCallGiveTheSameBits) {
    struct Change {
        const char* what;
        void (*apply)(driver::CardImages&, std::vector<int32_t>&);
        enum { NONE, PART, MOST } reuses;  // how many elements of the second call take earlier results
        const Grid* grid = nullptr;        // the second call's grid, when another
    };
    const Change changes[] = {
        {"other held stations",
         [](driver::CardImages&, std::vector<int32_t>& st) {
             st = {300, 901, 1500, 2200, 3000};
         },
         Change::MOST},
        {"diffusion of every material",
         [](driver::CardImages& c, std::vector<int32_t>&) {
             for (int k = 21; k < 78; ++k) {
                 put(c[std::size_t(k)], 24, "     .25");
                 put(c[std::size_t(k)], 32, "     .25");
             }
         },
         Change::NONE},
        {"diffusion of the first material type",
         [](driver::CardImages& c, std::vector<int32_t>&) {
             put(c[21], 24, "     .25");
             put(c[21], 32, "     .25");
         },
         Change::PART},
        {"initial concentration of the first constituent",
         [](driver::CardImages& c, std::vector<int32_t>&) { put(c[79], 16, "     0.5"); }, Change::NONE},
        {"no diffusion option", [](driver::CardImages& c, std::vector<int32_t>&) { put(c[12], 56, "       0"); },
         Change::NONE},
        {"another grid", [](driver::CardImages&, std::vector<int32_t>&) {}, Change::NONE, &referencecalls::grids()[1]},
    };
    const Grid& g = referencecalls::grids().front();
    std::ostringstream console;
    io::set_console(nullptr, &console);
    testsupport::ScratchDir dir("tuned_reuse");
    dir.enter();
    const auto use_grid = [&dir](const Grid& grid) {
        std::filesystem::copy_file(testsupport::data_path("reference/" + grid.name + "/grid.bin"),
                                   dir.path() / "grid.bin", std::filesystem::copy_options::overwrite_existing);
    };
    use_grid(g);
    driver::CardImages base;
    driver::WRTZQKFIL();
    driver::BLDCTL(base, "grid.bin");
    std::vector<std::string> unchanged;
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.what);
        driver::CardImages cards = base;
        std::vector<int32_t> stations = ch.grid ? ch.grid->stations : g.stations;
        ch.apply(cards, stations);
        const Grid& second = ch.grid ? *ch.grid : g;

        STORED_FACTOR.forget();
        ELEMENT_REUSE.forget();
        uint64_t reused = 0;
        std::vector<std::string> tuned;
        {
            ThreadCount threads(1);
            model_call(base, g.stations, dir.path());
            use_grid(second);
            const uint64_t before = ELEMENT_REUSE.reused();
            tuned = model_call(cards, stations, dir.path());
            reused = ELEMENT_REUSE.reused() - before;
            use_grid(g);
        }
        const uint64_t elements = uint64_t(BLK1.NE);
        std::vector<std::string> plain;
        {
            tuned::Reference reference;
            model_call(base, g.stations, dir.path());
            use_grid(second);
            plain = model_call(cards, stations, dir.path());
            use_grid(g);
        }
        ASSERT_EQ(tuned.size(), plain.size());
        for (std::size_t i = 0; i < tuned.size(); ++i) EXPECT_TRUE(tuned[i] == plain[i]) << "file " << i;
        switch (ch.reuses) {
            case Change::NONE: EXPECT_EQ(reused, 0u); break;
            case Change::PART:
                EXPECT_GT(reused, 0u);
                EXPECT_LT(reused, elements * 7 / 8);
                break;
            case Change::MOST: EXPECT_GT(reused, elements * 7 / 8); break;
        }
        if (unchanged.empty()) {
            unchanged = model_call(base, g.stations, dir.path());
        }
        EXPECT_FALSE(tuned == unchanged);
    }
    io::set_console(nullptr, nullptr);
}

}  // namespace
