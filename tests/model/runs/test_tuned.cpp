// The tuned and the reference bodies of the solver on the two reference grids: whole model calls
// as the station-weights program makes them, then COEF2, FRONT and RESOL on the mesh a call left.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/threads.hpp"
#include "model/control/wqmain.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/parallel/element_pass.hpp"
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

// The control cards of a model call on grid g, made in the current folder, where its geometry
// file is copied.
driver::CardImages cards_for(const Grid& g, const std::filesystem::path& dir) {
    std::filesystem::copy_file(testsupport::data_path("reference/" + g.name + "/grid.bin"), dir / "grid.bin");
    driver::CardImages cards;
    driver::WRTZQKFIL();
    driver::BLDCTL(cards, "grid.bin");
    return cards;
}

// Every file of a call on the tuned path is that of the call on the reference path.
void expect_same_files(const std::vector<std::string>& tuned, const std::vector<std::string>& plain,
                       const std::string& grid) {
    ASSERT_EQ(tuned.size(), plain.size());
    for (std::size_t i = 0; i < tuned.size(); ++i) {
        EXPECT_GT(tuned[i].size(), 1000u) << grid << ", file " << i;
        EXPECT_TRUE(tuned[i] == plain[i]) << grid << ", file " << i;
    }
}

// The solver routines on the mesh and the solution the call left, right-hand sides of its five
// tracers (the one pass; the call leaves its pass counter after it): the tuned path, run by
// `tuned` (which may hold a guard around it), and the reference path.
struct BothPaths {
    tunedtest::PathBits tuned, plain;
};
template <class TunedRun>
BothPaths solver_paths(TunedRun&& tuned) {
    BLKCON.NPS = 1;
    io::open(3, "listing.txt");
    io::open(ECHO_CHANNEL, "echo.txt");
    BLK1.LOUT = 3;
    BothPaths b;
    b.tuned = tuned();
    b.plain = tunedtest::run_path(true);
    io::close(3);
    io::close(ECHO_CHANNEL);
    return b;
}

TEST(TunedPaths, ReferenceGridsGiveTheSameBitsOnEitherPath) {
    const std::vector<Grid>& grids = referencecalls::grids();
    std::ostringstream console;
    io::set_console(nullptr, &console);
    for (const Grid& g : grids) {
        testsupport::ScratchDir dir("tuned_" + g.name);
        dir.enter();
        const driver::CardImages cards = cards_for(g, dir.path());

        // Each call eliminates afresh (under the guard the reference call does not reuse the
        // tuned one's factors).
        STORED_FACTOR.forget();
        const std::vector<std::string> wide = model_call(cards, g.stations, dir.path());
        std::optional<tuned::Reference> reference(std::in_place);
        const std::vector<std::string> plain = model_call(cards, g.stations, dir.path());
        reference.reset();
        expect_same_files(wide, plain, g.name);

        const BothPaths b = solver_paths([] { return tunedtest::run_path(false); });
        const tunedtest::PathBits& w = b.tuned;
        const tunedtest::PathBits& p = b.plain;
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

TEST_P(TunedCompilations, GiveTheReferenceBitsOnTheReferenceGrids) {
    const tuned::Compilation c = GetParam();
    if (!tuned::processor_runs(c)) GTEST_SKIP() << tunedtest::not_run_here(c);
    std::ostringstream console;
    io::set_console(nullptr, &console);
    for (const Grid& g : referencecalls::grids()) {
        testsupport::ScratchDir dir(std::string("compilation_") + tunedtest::name_of(c) + "_" + g.name);
        dir.enter();
        const driver::CardImages cards = cards_for(g, dir.path());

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
        expect_same_files(files, plain, g.name);

        const BothPaths b = solver_paths([c] {
            const tuned::Narrowest only(c);
            return tunedtest::run_path(false);
        });
        const tunedtest::PathBits& w = b.tuned;
        const tunedtest::PathBits& p = b.plain;
        EXPECT_GT(tunedtest::nonzero(w.coef2), w.coef2.size() / 2) << g.name;
        EXPECT_TRUE(w.coef2 == p.coef2) << g.name;
        EXPECT_TRUE(w.front == p.front) << g.name;
        EXPECT_TRUE(w.resol == p.resol) << g.name;
    }
    io::set_console(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(TunedPaths, TunedCompilations, ::testing::ValuesIn(tunedtest::COMPILATIONS),
                         [](const ::testing::TestParamInfo<tuned::Compilation>& info) {
                             return std::string(tunedtest::name_of(info.param));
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

// What a matrix pass over the elements left: the elements that took recorded results, and per
// element its matrix, right-hand sides, masses and areas, then R1, as bits.
struct PassBits {
    std::set<int32_t> reused;
    std::vector<uint32_t> bits;
};

// One matrix pass (MODE 1) of the element pass on one thread over `order`, on the reference
// path or the tuned one, each element's masses starting from `mass` (element after element of
// the order, NQAL each) as a model call's pass starts from its cleared masses.
PassBits element_pass(bool reference, const std::vector<int32_t>& order, const std::vector<double>& mass) {
    std::optional<tuned::Reference> guard;
    if (reference) guard.emplace();
    ThreadCount threads(1);
    tunedtest::clear_r1();
    const int32_t nqal = BLK1.NQAL;
    for (std::size_t i = 0; i < order.size(); ++i)
        for (int32_t k = 1; k <= nqal; ++k)
            BLKLOD.EMASS(order[i], k) = mass[i * std::size_t(nqal) + std::size_t(k - 1)];
    PassBits out;
    ElementPass pass(1, &element_coefs);
    EXPECT_TRUE(pass.direct());
    EXPECT_TRUE(pass.order() == order);
    const auto bits = [&out](float v) { out.bits.push_back(std::bit_cast<uint32_t>(v)); };
    for (int32_t N : order) {
        if (ELEMENT_REUSE.reusable(N)) out.reused.insert(N);
        pass.call(N);
        const int32_t ncn = BLK1.NCN;
        for (int32_t b = 1; b <= ncn; ++b)
            for (int32_t a = 1; a <= ncn; ++a) bits(BLKEST.ESTIFM(a, b));
        for (int32_t K = 1; K <= BLKCON.NQG; ++K)
            for (int32_t a = 1; a <= ncn; ++a) bits(BLKEST.F(a, K));
        for (int32_t k = 1; k <= nqal; ++k) {
            const uint64_t m = std::bit_cast<uint64_t>(BLKLOD.EMASS(N, k));
            out.bits.push_back(uint32_t(m));
            out.bits.push_back(uint32_t(m >> 32));
        }
        bits(BLKNOD.AREA(N));
        bits(BLKLOD.AREA2(N));
        bits(BLKLOD.EVOL(N, 0));
    }
    tunedtest::add_r1(out.bits);
    return out;
}

// The blocks as a model call on the first reference grid leaves them, on one thread, its first
// pass's members taken again, with the listing and echo channels open in dir.
void the_mesh_of_a_call(testsupport::ScratchDir& dir) {
    const Grid& g = referencecalls::grids().front();
    dir.enter();
    const driver::CardImages cards = cards_for(g, dir.path());
    {
        ThreadCount threads(1);
        model_call(cards, g.stations, dir.path());
    }
    BLKCON.NPS = 1;
    io::open(3, "listing.txt");
    io::open(ECHO_CHANNEL, "echo.txt");
    BLK1.LOUT = 3;
}

// One word changed between two matrix passes of one thread: the second pass computes again
// exactly the elements that word reaches (those naming a node whose value changed, the element
// whose own word changed, those of a material whose diffusion changed, every element for a
// setting of the run) and takes the recorded results of the others, and every element's
// results are the reference path's, bit for bit.
TEST(TunedPaths, ElementResultsAreComputedAgainWhereOneWordOfTheirInputsChanged) {
    std::ostringstream console;
    io::set_console(nullptr, &console);
    testsupport::ScratchDir dir("tuned_reuse_words");
    the_mesh_of_a_call(dir);

    std::vector<int32_t> order;
    {
        ThreadCount threads(1);
        ElementPass pass(1, &element_coefs);
        order = pass.order();
    }
    ASSERT_GT(order.size(), 100u);
    const int32_t nqal = BLK1.NQAL;
    ASSERT_GE(nqal, 1);
    ASSERT_LT(nqal, int32_t(MQL));
    std::vector<double> mass0(order.size() * std::size_t(nqal), 0.0);

    // The element and node each change reaches, in the middle of the order.
    const int32_t E = order[order.size() / 2];
    const int32_t n = std::abs(BLKNOD.NOP(E, 1));
    const int32_t ncn = BLKNOD.NOP(E, 7) == 0 ? 6 : 8;
    const int32_t m = BLKNOD.IMAT(E) % 100;
    const int32_t k = std::abs(BLKCON.IQLST(BLKCON.NPS, 1));
    const auto naming = [&order](int32_t node) {
        std::set<int32_t> s;
        for (int32_t N : order)
            for (int32_t j = 1; j <= 8; ++j)
                if (std::abs(BLKNOD.NOP(N, j)) == node) s.insert(N);
        return s;
    };
    const auto of_material = [&order](int32_t type) {
        std::set<int32_t> s;
        for (int32_t N : order)
            if (BLKNOD.IMAT(N) % 100 == type) s.insert(N);
        return s;
    };
    const std::set<int32_t> all(order.begin(), order.end());
    const std::set<int32_t> none;
    const std::set<int32_t> element{E};
    const std::set<int32_t> at_node = naming(n);
    ASSERT_GE(at_node.size(), 2u);
    const std::set<int32_t> material = of_material(m);
    ASSERT_LT(material.size(), all.size());

    // A change made to a float or a double and undone after the case.
    struct Change {
        const char* what;
        std::function<void(bool)> apply;  // true: make the change, false: undo it
        std::set<int32_t> computed;       // the elements computed again
    };
    const auto scale = [](float& v, float by) {
        return [&v, by, old = v](bool on) mutable { v = on ? (old == 0.0f ? by - 1.0f : old * by) : old; };
    };
    const auto scale_d = [](double& v, double by) {
        return [&v, by, old = v](bool on) mutable { v = on ? (old == 0.0 ? by - 1.0 : old * by) : old; };
    };
    const auto rotate = [E, ncn](bool on) {
        // The element's corners and sides taken from the next corner on: the same element.
        std::vector<int32_t> nodes;
        for (int32_t j = 1; j <= ncn; ++j) nodes.push_back(BLKNOD.NOP(E, j));
        for (int32_t j = 0; j < ncn; ++j) BLKNOD.NOP(E, j + 1) = nodes[std::size_t((j + (on ? 2 : ncn - 2)) % ncn)];
    };
    Blknod& nod = BLKNOD;
    Blklod& lod = BLKLOD;
    const std::vector<Change> changes = {
        {"a concentration of the node", scale(nod.CONC(1, n), 1.25f), at_node},
        {"the last constituent's concentration", scale(nod.CONC(nqal, n), 1.25f), at_node},
        {"a concentration slot beyond the constituents", scale(nod.CONC(nqal + 1, n), 1.25f), none},
        {"a time derivative of the node", scale(nod.VDOT(1, n), 1.5f), at_node},
        {"the last constituent's time derivative", scale(nod.VDOT(nqal, n), 1.5f), at_node},
        {"a vertical weight of the node", scale(BLKSAV.VWGT(1, n), 0.5f), at_node},
        {"the last constituent's vertical weight", scale(BLKSAV.VWGT(nqal, n), 0.5f), at_node},
        {"the depth of the node", scale(nod.DEP(n), 1.125f), at_node},
        {"the bed of the node", scale(nod.AO(n), 1.125f), at_node},
        {"the depth factor of the node", scale(nod.DEPFAC(n), 1.125f), at_node},
        {"the second depth factor of the node", scale(nod.DEPFC2(n), 1.125f), at_node},
        {"the first velocity of the node", scale(nod.VEL(1, n), 1.5f), at_node},
        {"the second velocity of the node", scale(nod.VEL(2, n), 1.5f), at_node},
        {"the vertical velocity of the node", scale(nod.VEL(3, n), 1.5f), none},
        {"the density of the node", scale_d(BLKDEN.DENSR(n), 1.001), at_node},
        {"the x of the node", scale_d(BLKXYZ.CORD(n, 1), 1.0 + 1e-7), at_node},
        {"the y of the node", scale_d(BLKXYZ.CORD(n, 2), 1.0 + 1e-7), at_node},
        {"the connectivity of the element", rotate, element},
        {"the evaporation of the element", scale(lod.EVAPR(E), 1.5f), element},
        {"the inflow of the element", scale(lod.EINFL(E), 1.5f), element},
        {"the load of the element", scale(lod.ELLOAD(E, k), 1.5f), element},
        {"the source of the element", scale(lod.EVOL(E, k), 1.5f), element},
        {"the mass of the element",
         scale_d(mass0[std::size_t(std::find(order.begin(), order.end(), E) - order.begin()) * std::size_t(nqal)], 1.5),
         element},
        {"the diffusion of the element's material", scale(nod.DIFF(m, 1), 2.0f), material},
        {"the least diffusion of the element's material", scale(nod.DMIN(m, 2), 2.0f), material},
        {"a rate of the constituents", scale(BLK1.RATEQ(1, 1, m), 1.5f), all},
        {"the run's elevation", scale(BLK1.ELEV, 1.5f), all},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.what);
        ELEMENT_REUSE.forget();
        element_pass(false, order, mass0);
        EXPECT_EQ(element_pass(false, order, mass0).reused, all);  // nothing changed: every result taken
        ch.apply(true);
        const PassBits tuned = element_pass(false, order, mass0);
        const PassBits plain = element_pass(true, order, mass0);
        ch.apply(false);
        std::set<int32_t> expected;
        for (int32_t N : order)
            if (ch.computed.count(N) == 0) expected.insert(N);
        EXPECT_EQ(tuned.reused, expected);
        EXPECT_GT(tunedtest::nonzero(tuned.bits), tuned.bits.size() / 4);
        EXPECT_TRUE(tuned.bits == plain.bits);
    }
    io::close(3);
    io::close(ECHO_CHANNEL);
    io::set_console(nullptr, nullptr);
}

// The element pass's order, taken from the pass before where its words are the same, follows
// each change of them: the order of a pass after the change is the one the reference path
// makes, and differs from the order before it.
TEST(TunedPaths, ElementPassOrderFollowsEachChangeOfTheWordsItIsMadeFrom) {
    std::ostringstream console;
    io::set_console(nullptr, &console);
    testsupport::ScratchDir dir("tuned_reuse_order");
    the_mesh_of_a_call(dir);
    const auto order_of_pass = [](bool reference) {
        std::optional<tuned::Reference> guard;
        if (reference) guard.emplace();
        ThreadCount threads(1);
        const ElementPass pass(1, &element_coefs);
        return pass.order();
    };
    const std::vector<int32_t> before = order_of_pass(false);
    ASSERT_GT(before.size(), 100u);
    ASSERT_TRUE(order_of_pass(false) == before);
    const int32_t E = before[before.size() / 2];
    const int32_t at = int32_t(before.size() / 2) + 1;  // E's place in ELORD (every element active)
    ASSERT_EQ(BLKNOD.ELORD(at), E);
    const auto elord = std::make_unique<decltype(BLKNOD.ELORD)>(BLKNOD.ELORD);
    const auto imat = std::make_unique<decltype(BLKNOD.IMAT)>(BLKNOD.IMAT);
    const auto netyp = std::make_unique<decltype(BLKNOD.NETYP)>(BLKNOD.NETYP);
    struct Change {
        const char* what;
        void (*apply)(int32_t E, int32_t at);
    };
    const Change changes[] = {
        {"two elements swapped in the order", [](int32_t, int32_t) { std::swap(BLKNOD.ELORD(1), BLKNOD.ELORD(2)); }},
        {"the order ended early", [](int32_t, int32_t at) { BLKNOD.ELORD(at) = 0; }},
        {"an element made inactive", [](int32_t E, int32_t) { BLKNOD.IMAT(E) = 0; }},
        {"an element of another type", [](int32_t E, int32_t) { BLKNOD.NETYP(E) = 20; }},
        {"an element of a code beyond COEF2's", [](int32_t E, int32_t) { BLKNOD.IMAT(E) = 950; }},
        {"an element named twice", [](int32_t E, int32_t) { BLKNOD.ELORD(1) = E; }},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.what);
        ch.apply(E, at);
        const std::vector<int32_t> tuned = order_of_pass(false);
        const std::vector<int32_t> plain = order_of_pass(true);
        BLKNOD.ELORD = *elord;
        BLKNOD.IMAT = *imat;
        BLKNOD.NETYP = *netyp;
        EXPECT_TRUE(tuned == plain);
        EXPECT_FALSE(tuned == before);
        EXPECT_TRUE(order_of_pass(false) == before);
    }
    io::close(3);
    io::close(ECHO_CHANNEL);
    io::set_console(nullptr, nullptr);
}

}  // namespace
