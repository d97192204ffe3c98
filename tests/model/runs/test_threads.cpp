// The solver on several threads (its tuned bodies, the stored factorisation reused) and under a
// Reference guard (its reference bodies on one thread, every elimination afresh): whole model
// calls as the station-weights program makes them on the two reference grids, and an element
// that stops the run in the middle of a pass. Every output file must be the same bytes either way.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/control/wqmain.hpp"
#include "model/input/getcard.hpp"
#include "model/runs/model_run_fixture.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/element_pass.hpp"
#include "model/solver/parallel/element_reuse.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/reference_calls.hpp"
#include "model/solver/shape2d.hpp"
#include "model/solver/solve.hpp"
#include "model/solver/storedfactor.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using referencecalls::Grid;
using referencecalls::model_call;

const std::vector<Grid>& GRIDS = referencecalls::grids();

// A Reference guard when `reference`, else four threads whatever the machine has.
struct Setting {
    explicit Setting(bool reference) {
        if (reference) guard.emplace();
        else several.emplace(4);
    }
    std::optional<tuned::Reference> guard;
    std::optional<ThreadCount> several;
};

// Two model calls with the same stations: the first eliminates afresh, the second reuses its
// factorisation unless `reference`. The files of both calls, in order.
std::vector<std::string> two_calls(bool reference, const driver::CardImages& cards, const Grid& g,
                                   const std::filesystem::path& dir) {
    const Setting setting(reference);
    STORED_FACTOR.forget();
    std::vector<std::string> files = model_call(cards, g.stations, dir);
    EXPECT_FALSE(STORED_FACTOR.last_reused()) << g.name;
    for (std::string& f : model_call(cards, g.stations, dir)) files.push_back(std::move(f));
    EXPECT_EQ(STORED_FACTOR.last_reused(), !reference) << g.name;
    return files;
}

void prepare(const Grid& g, const testsupport::ScratchDir& dir, driver::CardImages& cards) {
    std::filesystem::copy_file(testsupport::data_path("reference/" + g.name + "/grid.bin"), dir.path() / "grid.bin");
    driver::WRTZQKFIL();
    driver::BLDCTL(cards, "grid.bin");
}

// One model call on grid g in dir with the console going to `console`: the blocks then hold
// the grid's model as the station-weights program leaves it.
void model_call_on(const Grid& g, const testsupport::ScratchDir& dir, std::ostringstream& console) {
    driver::CardImages cards;
    prepare(g, dir, cards);
    io::set_console(nullptr, &console);
    driver::write_control_file(cards, 1, g.stations);
    WQMAIN();
}

TEST(SolverThreads, ModelCallsGiveTheSameFilesOnOneThreadAndOnSeveral) {
    std::ostringstream console;
    io::set_console(nullptr, &console);
    for (const Grid& g : GRIDS) {
        testsupport::ScratchDir dir("threads_" + g.name);
        dir.enter();
        driver::CardImages cards;
        prepare(g, dir, cards);
        const std::vector<std::string> one = two_calls(true, cards, g, dir.path());
        const std::vector<std::string> several = two_calls(false, cards, g, dir.path());
        ASSERT_EQ(one.size(), several.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_GT(one[i].size(), 1000u) << g.name << ", file " << i;
            EXPECT_TRUE(one[i] == several[i]) << g.name << ", file " << i;
        }
    }
    io::set_console(nullptr, nullptr);
}

// What a FRONT call that stops leaves: its exit status, the console and the echo file.
struct Stopped {
    int status = -1;
    std::string console, echo;
    bool operator==(const Stopped&) const = default;
};

Stopped stopping_front(bool reference) {
    const Setting setting(reference);
    STORED_FACTOR.forget();
    io::open(3, "listing.txt");
    io::open(ECHO_CHANNEL, "echo.txt");
    BLK1.LOUT = 3;
    std::ostringstream console;
    io::set_console(nullptr, &console);
    Stopped s;
    try {
        int32_t one = 1;
        solve_front(one);
    } catch (const io::Stop& stop) {
        s.status = stop.status;
    }
    io::set_console(nullptr, nullptr);
    io::close(3);
    io::close(ECHO_CHANNEL);
    s.console = console.str();
    s.echo = testsupport::read_file("echo.txt");
    return s;
}

TEST(SolverThreads, AnElementThatStopsThePassStopsItAsOnOneThread) {
    const Grid& g = GRIDS[0];
    testsupport::ScratchDir dir("threads_stop");
    dir.enter();
    std::ostringstream console;
    model_call_on(g, dir, console);
    io::set_console(nullptr, nullptr);

    // Diffusion as given, below its minimum for one material type, which two elements deep in
    // the order take too.
    BLKCON.NPS = 1;
    BLKTIM.IDIFF = 0;
    const int32_t m = 2;
    BLKNOD.DIFF(m, 1) = 0.5f;
    BLKNOD.DMIN(m, 1) = 1.0f;
    const int32_t first = BLKNOD.ELORD(BLK1.NE * 2 / 3), second = BLKNOD.ELORD(BLK1.NE * 3 / 4);
    const int32_t imat[2] = {BLKNOD.IMAT(first), BLKNOD.IMAT(second)};
    BLKNOD.IMAT(first) = BLKNOD.IMAT(second) = m;
    const Stopped one = stopping_front(true);
    const Stopped several = stopping_front(false);
    BLKNOD.IMAT(first) = imat[0];
    BLKNOD.IMAT(second) = imat[1];

    EXPECT_EQ(one.status, 7511 % 256);
    // One of the two elements, or one of the grid's own of that type before them, stops it.
    EXPECT_NE(one.echo.find("Low diffusion for Elem"), std::string::npos) << one.echo;
    EXPECT_NE(one.console.find("STOP in COEF2 - Low Diffusion Value"), std::string::npos);
    EXPECT_TRUE(one == several) << several.echo << several.console;
}

// What a model call that stops leaves: how it ended, the console, the listing but for its
// timing lines, and the results file.
struct Ended {
    testsupport::Outcome outcome;
    std::string console, listing, results;
    bool operator==(const Ended&) const = default;
};

class StoppingRun : public modelrun::ModelRunTest {
protected:
    Ended run_with(bool reference) {
        const Setting setting(reference);
        console.str("");
        Ended e;
        e.outcome = run();
        e.console = console.str();
        e.listing = testsupport::without_timing_lines(testsupport::read_file(dir.path() / "wq.out"));
        e.results = testsupport::read_file(dir.path() / "w0.brs");
        return e;
    }

    /// A basin of nx by ny quadrilaterals with dissolved oxygen under a reaeration option that
    /// does not exist: every element's source terms stop.
    void write_unknown_reaeration_deck(int nx, int ny) {
        modelrun::ConstituentFile f;
        f.types = {3};
        f.pass = {-1};
        f.global = {testsupport::card("REAER", {"7", "2."})};
        f.element = {testsupport::card("DO", {"0."})};
        modelrun::ControlDeck d;
        d.ic = {5.0};
        d.steps = {0.0, 1.0};
        write_grid(modelrun::quad_basin(nx, ny, 10.0, 10.0));
        write_files(modelrun::constituent_lines(f), modelrun::control_lines(d));
    }
};

// A stop raised in the element pass's source terms on a worker, or on the calling thread when
// it runs a piece itself: a deck with dissolved oxygen and a reaeration option that does not
// exist, on a strip of ten elements (one piece) and on a basin of 192 (six pieces).
TEST_F(StoppingRun, OxygenWithAnUnknownReaerationOptionStopsOnSeveralThreadsAsOnOne) {
    for (const auto& [nx, ny] : {std::pair{10, 1}, std::pair{16, 12}}) {
        SCOPED_TRACE(std::to_string(nx) + " x " + std::to_string(ny));
        write_unknown_reaeration_deck(nx, ny);
        const Ended one = run_with(true);
        EXPECT_TRUE(one.outcome.stopped);
        EXPECT_EQ(one.outcome.status, 1);
        EXPECT_EQ(one.outcome.message, " ireaer does not fit available options ");
        EXPECT_GT(one.listing.size(), 1000u);
        // Which thread meets the stop first varies from run to run.
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(run_with(false) == one) << "run " << i;
    }
}

// Where an element pass stops: the position in its order of the call that stopped, and the
// stop's message (-1 and "" when no call stopped).
struct PassStop {
    long position = -1;
    std::string message;
    bool operator==(const PassStop&) const = default;
};

PassStop pass_stop(bool reference, int threads) {
    std::optional<tuned::Reference> guard;
    std::optional<ThreadCount> count;
    if (reference) guard.emplace();
    else count.emplace(threads);
    ElementPass pass(1, &element_coefs);
    PassStop s;
    const std::vector<int32_t> order = pass.order();
    for (std::size_t i = 0; i < order.size(); ++i) {
        try {
            pass.call(order[i]);
        } catch (const io::Stop& stop) {
            s.position = long(i);
            s.message = stop.message;
            break;
        }
    }
    return s;
}

// A single element stops the pass, the first of a piece of the workers after the first: the
// piece throws there (its source terms stop, on whatever thread runs it), and the pass must
// stop at that element's own call with its message, as on one thread. A deck stops at every
// element alike: the test leaves the unknown reaeration option to one element, the surface
// element first in a later piece, by giving every other element a position without surface
// terms.
TEST_F(StoppingRun, AnElementThatStopsAPieceAtItsFirstElementStopsThePassAtItsOwnCall) {
    write_unknown_reaeration_deck(16, 12);
    // The run stops at its first element; the blocks then hold the model of the deck.
    ASSERT_TRUE(run_with(true).outcome.stopped);
    const std::vector<int32_t> order = ElementPass(1, &element_coefs).order();
    ASSERT_EQ(order.size(), 192u);
    constexpr std::size_t STOPS = 3 * 32;  // the first element of the fourth piece
    std::vector<int32_t> netyp;
    for (const int32_t N : order) netyp.push_back(BLKNOD.NETYP(N));
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i != STOPS) BLKNOD.NETYP(order[i]) = 13;  // a plane element without source terms
    const PassStop one = pass_stop(true, 1);
    EXPECT_EQ(one.position, long(STOPS));
    EXPECT_EQ(one.message, " ireaer does not fit available options ");
    for (const int threads : {2, 4, 8})
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(pass_stop(false, threads) == one) << threads << " threads, run " << i;
    for (std::size_t i = 0; i < order.size(); ++i) BLKNOD.NETYP(order[i]) = netyp[i];
}

// What a FRONT call leaves for the solution: R1 and the stored equations, as bits.
struct Solved {
    bool reused = false;
    std::vector<uint32_t> r1, buffer;
};

// One FRONT call from the same right-hand sides, reusing the factorisation when its elements
// allow it, or eliminating afresh (`fresh`), with the reference bodies on one thread
// (`reference`, which eliminates afresh too) or the tuned ones on several.
Solved front_call(bool fresh, bool reference) {
    const Setting setting(reference);
    if (fresh) STORED_FACTOR.forget();
    io::open(3, "listing.txt");
    io::open(ECHO_CHANNEL, "echo.txt");
    BLK1.LOUT = 3;
    for (int k = 1; k <= BLKCON.NQG; ++k)
        for (int q = 1; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = float((q * 7 + k * 3) % 13) * 0.125f - 0.5f;
    int32_t one = 1;
    solve_front(one);
    io::close(3);
    io::close(ECHO_CHANNEL);
    Solved s;
    s.reused = STORED_FACTOR.last_reused();
    for (int k = 1; k <= BLKCON.NQG; ++k)
        for (int q = 1; q <= BLK1.NSZF; ++q) s.r1.push_back(std::bit_cast<uint32_t>(BLKSOL.R1(q, k)));
    const auto& B = BLKBUF;
    int32_t words = 0;
    for (int32_t m = 1; m <= B.NEQB; ++m) words += B.LCOLB(m);
    for (int32_t w = 1; w <= words; ++w) {
        s.buffer.push_back(uint32_t(B.HDRB(w)));
        s.buffer.push_back(std::bit_cast<uint32_t>(B.ROWB(w)));
        s.buffer.push_back(std::bit_cast<uint32_t>(B.COLB(w)));
    }
    return s;
}

// A FRONT call whose elements differ from those of the stored factorisation from some element
// on reuses it up to there and eliminates the rest afresh: its solution and stored equations
// are those of a fresh elimination, on one thread and on several.
TEST(SolverThreads, AFactorisationReusedPartWayGivesWhatAFreshEliminationGives) {
    const Grid& g = GRIDS[0];
    testsupport::ScratchDir dir("threads_partway");
    dir.enter();
    std::ostringstream console;
    model_call_on(g, dir, console);
    BLKCON.NPS = 1;
    BLKTIM.IDIFF = 0;

    // From the element at position `from` of the order on, elements take a material type with
    // twice the diffusion of the first element's.
    const int32_t m = 2;
    const int32_t base = BLKNOD.IMAT(BLKNOD.ELORD(1));
    const std::vector<int32_t> imat(&BLKNOD.IMAT(1), &BLKNOD.IMAT(1) + BLK1.NE);
    const float diff[3] = {BLKNOD.DIFF(m, 1), BLKNOD.DIFF(m, 2), BLKNOD.DIFF(m, 3)};
    const float dmin[3] = {BLKNOD.DMIN(m, 1), BLKNOD.DMIN(m, 2), BLKNOD.DMIN(m, 3)};
    for (int d = 1; d <= 3; ++d) {
        BLKNOD.DIFF(m, d) = 2.0f * BLKNOD.DIFF(base, d);
        BLKNOD.DMIN(m, d) = 0.0f;
    }
    const auto restore = [&] { std::copy(imat.begin(), imat.end(), &BLKNOD.IMAT(1)); };
    struct Case {
        const char* name;
        int32_t from;  // 0: no element changes
    };
    const Case cases[] = {
        {"as stored", 0}, {"from the middle of the order", BLK1.NE / 2}, {"from the first element", 1}};
    for (const Case& c : cases) {
        restore();
        front_call(false, false);  // the factorisation of the grid's own elements is stored
        for (int32_t i = c.from; c.from > 0 && i <= BLK1.NE; ++i) {
            const int32_t N = BLKNOD.ELORD(i);
            if (N > 0 && BLKNOD.IMAT(N) > 0) BLKNOD.IMAT(N) = m;
        }
        const Solved reused = front_call(false, false);
        const Solved fresh = front_call(true, false);
        const Solved reference = front_call(true, true);
        EXPECT_EQ(reused.reused, c.from == 0) << c.name;
        EXPECT_FALSE(fresh.reused);
        EXPECT_FALSE(reference.reused);
        EXPECT_TRUE(reused.r1 == fresh.r1) << c.name;
        EXPECT_TRUE(reused.buffer == fresh.buffer) << c.name;
        EXPECT_TRUE(reused.r1 == reference.r1) << c.name;
        EXPECT_TRUE(reused.buffer == reference.buffer) << c.name;
    }
    restore();
    for (int d = 1; d <= 3; ++d) {
        BLKNOD.DIFF(m, d) = diff[d - 1];
        BLKNOD.DMIN(m, d) = dmin[d - 1];
    }
    io::set_console(nullptr, nullptr);
}

// R1 after a FRONT call (eliminating afresh) and after a RESOL call, each from the same
// right-hand sides, as bits: on the reference bodies (threads 0) or the tuned ones.
std::vector<uint32_t> matrix_and_rhs_passes(int32_t threads) {
    std::optional<tuned::Reference> guard;
    std::optional<ThreadCount> count;
    if (threads == 0) guard.emplace();
    else count.emplace(threads);
    STORED_FACTOR.forget();
    io::open(3, "listing.txt");
    io::open(ECHO_CHANNEL, "echo.txt");
    BLK1.LOUT = 3;
    std::vector<uint32_t> bits;
    for (int32_t mode : {1, 2}) {
        for (int k = 1; k <= BLKCON.NQG; ++k)
            for (int q = 1; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = float((q * 7 + k * 3) % 13) * 0.125f - 0.5f;
        int32_t m = mode;
        if (mode == 1) {
            solve_front(m);
            BLKSAV.IRESL(1) = BLK1.ICYC;  // the step of the factorisation RESOL follows
        } else {
            solve_resol(m);
        }
        for (int k = 1; k <= BLKCON.NQG; ++k)
            for (int q = 1; q <= BLK1.NSZF; ++q) bits.push_back(std::bit_cast<uint32_t>(BLKSOL.R1(q, k)));
    }
    io::close(3);
    io::close(ECHO_CHANNEL);
    return bits;
}

// Elements of several materials and positions in the column in runs along the order, their
// source terms the same at every point or not, fixed for the element or read at each point
// (the tuned body takes an element's terms from the element before it where their position and
// material are the same): the same bits on one thread, on several and on the reference bodies.
TEST(SolverThreads, SourceTermsOfMaterialsAndPositionsGiveTheSameBitsOnEveryPath) {
    const Grid& g = GRIDS[0];
    testsupport::ScratchDir dir("threads_sources");
    dir.enter();
    std::ostringstream console;
    model_call_on(g, dir, console);
    BLKCON.NPS = 1;
    const int32_t base = BLKNOD.IMAT(BLKNOD.ELORD(1)) % 100;
    const auto saved_blk1 = std::make_unique<Blk1>(BLK1);
    const auto saved_nod = std::make_unique<Blknod>(BLKNOD);
    const auto saved_bed = std::make_unique<Blkbed>(BLKBED);
    const int32_t iresl = BLKSAV.IRESL(1);
    const std::vector<uint32_t> plain = matrix_and_rhs_passes(0);

    // Material 2: settling and a benthic source (the same at every point but in the column);
    // material 3: growth on constituent 1 (read at every point); material 4: zero rates over a
    // bed (the bed values read at every point). Each with the base material's diffusion.
    for (int32_t m = 2; m <= 4; ++m)
        for (int32_t d = 1; d <= 3; ++d) {
            BLKNOD.DIFF(m, d) = BLKNOD.DIFF(base, d);
            BLKNOD.DMIN(m, d) = BLKNOD.DMIN(base, d);
        }
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
        BLK1.RATEQ(k, 1, 2) = 2e-5f * float(k);
        BLK1.RATEQ(k, 2, 2) = 1e-4f * float(k);
        BLK1.RATEQ(k, 3, 3) = 3e-5f * float(k);
    }
    BLKBED.BEDTHK(4) = 0.5f;
    BLKBED.BEDDIF(4) = 0.02f;
    const int32_t materials[4] = {base, 2, 3, 4};
    const int32_t positions[4] = {16, 15, 12, 13};  // the column, inside it, the bed face, no terms
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N <= 0 || BLKNOD.IMAT(N) <= 0) continue;
        BLKNOD.IMAT(N) = materials[(i / 7) % 4];
        BLKNOD.NETYP(N) = positions[(i / 3 + i / 11) % 4];
    }
    const std::vector<uint32_t> reference = matrix_and_rhs_passes(0);
    EXPECT_FALSE(reference == plain) << "the source terms change nothing";
    EXPECT_TRUE(matrix_and_rhs_passes(1) == reference);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(matrix_and_rhs_passes(4) == reference) << "four threads, run " << i;

    BLK1 = *saved_blk1;
    BLKNOD = *saved_nod;
    BLKBED = *saved_bed;
    BLKSAV.IRESL(1) = iresl;
    io::set_console(nullptr, nullptr);
}

// What COEF2 in geometry mode leaves: the areas of every element, the node count, the element
// matrix and right-hand sides, and the shape work tables, as bits.
std::vector<uint32_t> geometry_state() {
    std::vector<uint32_t> v;
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        v.push_back(std::bit_cast<uint32_t>(BLKNOD.AREA(N)));
        v.push_back(std::bit_cast<uint32_t>(BLKLOD.AREA2(N)));
        v.push_back(std::bit_cast<uint32_t>(BLKLOD.EVOL(N, 0)));
    }
    v.push_back(uint32_t(BLK1.NCN));
    for (float x : BLKEST.ESTIFM.v) v.push_back(std::bit_cast<uint32_t>(x));
    for (float x : BLKEST.F.v) v.push_back(std::bit_cast<uint32_t>(x));
    const auto* w = reinterpret_cast<const unsigned char*>(&BLKSHP2);
    v.insert(v.end(), w, w + sizeof(BLKSHP2));
    return v;
}

// The geometry-mode areas of a list of COEF2 elements computed side by side leave what the
// calls one after the other leave, whichever node count comes last, on one thread and several.
TEST(SolverThreads, GeometryAreasLeaveWhatTheCallsInTurnLeave) {
    std::ostringstream console;
    for (const Grid& g : GRIDS) {
        testsupport::ScratchDir dir("threads_areas_" + g.name);
        dir.enter();
        model_call_on(g, dir, console);
        std::vector<int32_t> plane;
        for (int32_t N = 1; N <= BLK1.NE; ++N)
            if (is_coef2_element(N)) plane.push_back(N);
        // The list with a six-node element last, and with an eight-node one last.
        std::vector<int32_t> six_last, eight_last;
        for (int32_t N : plane) (BLKNOD.NOP(N, 7) == 0 ? six_last : eight_last).push_back(N);
        ASSERT_FALSE(six_last.empty()) << g.name;
        const bool mixed = !eight_last.empty();
        std::vector<int32_t> a = eight_last, b = six_last;
        a.insert(a.end(), six_last.begin(), six_last.end());
        b.insert(b.end(), eight_last.begin(), eight_last.end());
        // Every run starts from the same areas, arrays and work tables: the six-node tables
        // requested last, every other entry a value no request writes.
        const auto from_start = [&] {
            SHAPE2D(8, 9);
            std::memset(static_cast<void*>(&BLKSHP2), 0x5a, sizeof(BLKSHP2));
            SHAPE2D(6, 7);
            for (int32_t N = 1; N <= BLK1.NE; ++N) BLKNOD.AREA(N) = BLKLOD.AREA2(N) = BLKLOD.EVOL(N, 0) = -1.0f;
            BLKEST.ESTIFM.fill(3.0f);
            BLKEST.F.fill(3.0f);
            BLK1.NCN = 3;
        };
        for (const std::vector<int32_t>* list : {&a, &b}) {
            if (!mixed && list == &a) continue;
            from_start();
            int32_t mode = 0;
            for (int32_t N : *list) COEF2(N, mode);
            const std::vector<uint32_t> in_turn = geometry_state();
            for (bool reference : {true, false}) {
                const Setting setting(reference);
                from_start();
                coef2_areas(*list);
                EXPECT_TRUE(geometry_state() == in_turn)
                    << g.name << (reference ? ", one thread" : ", several threads");
            }
        }
    }
    io::set_console(nullptr, nullptr);
}

// The geometry pass takes the areas of the pass before when its elements, their connectivity
// and the coordinates of their nodes are the words recorded, and computes them when any of
// these changed: either way it leaves what the calls one after the other leave.
TEST(SolverThreads, GeometryAreasAreTakenOnlyFromTheSameWords) {
    std::ostringstream console;
    const Grid& g = GRIDS[0];
    testsupport::ScratchDir dir("threads_area_reuse");
    dir.enter();
    model_call_on(g, dir, console);
    std::vector<int32_t> plane;
    for (int32_t N = 1; N <= BLK1.NE; ++N)
        if (is_coef2_element(N)) plane.push_back(N);
    ASSERT_GT(plane.size(), 10u);
    const int32_t E = plane[plane.size() / 2];
    const int32_t n = std::abs(BLKNOD.NOP(E, 3));
    struct Case {
        const char* name;
        std::function<void()> change, restore;
        bool dropped = false;  // the list without its last element
    };
    const double x = BLKXYZ.CORD(n, 1);
    const double y = BLKXYZ.CORD(n, 2);
    const int32_t nop1 = BLKNOD.NOP(E, 1);
    const int32_t nop2 = BLKNOD.NOP(E, 2);
    const Case cases[] = {
        {"as recorded", [] {}, [] {}},
        {"a node's x in its last bit", [&] { BLKXYZ.CORD(n, 1) = std::nextafter(x, 1e300); },
         [&] { BLKXYZ.CORD(n, 1) = x; }},
        {"a node's y", [&] { BLKXYZ.CORD(n, 2) = y + 2.5; }, [&] { BLKXYZ.CORD(n, 2) = y; }},
        {"an element's first two nodes swapped",
         [&] {
             BLKNOD.NOP(E, 1) = nop2;
             BLKNOD.NOP(E, 2) = nop1;
         },
         [&] {
             BLKNOD.NOP(E, 1) = nop1;
             BLKNOD.NOP(E, 2) = nop2;
         }},
        {"a node entry negative", [&] { BLKNOD.NOP(E, 2) = -nop2; }, [&] { BLKNOD.NOP(E, 2) = nop2; }},
        {"one element fewer", [] {}, [] {}, true},
    };
    const auto from_start = [&] {
        for (int32_t N = 1; N <= BLK1.NE; ++N) BLKNOD.AREA(N) = BLKLOD.AREA2(N) = BLKLOD.EVOL(N, 0) = -1.0f;
    };
    for (const Case& c : cases) {
        std::vector<int32_t> list = plane;
        if (c.dropped) list.pop_back();
        c.change();
        std::vector<uint32_t> in_turn;
        {
            const Setting reference(true);
            from_start();
            int32_t mode = 0;
            for (int32_t N : list) COEF2(N, mode);
            in_turn = geometry_state();
        }
        for (int run = 0; run < 2; ++run) {
            for (int32_t threads : {1, 4}) {
                const ThreadCount count(threads);
                const uint64_t before = AREA_REUSE.reused();
                from_start();
                coef2_areas(list);
                EXPECT_TRUE(geometry_state() == in_turn) << c.name << ", run " << run << ", " << threads << " threads";
                // Changed words are computed once, then recorded.
                const bool taken = AREA_REUSE.reused() == before + 1;
                EXPECT_EQ(taken, run > 0 || threads > 1 || std::string(c.name) == "as recorded")
                    << c.name << ", run " << run << ", " << threads << " threads";
            }
        }
        c.restore();
        // The grid's own areas are recorded again.
        coef2_areas(plane);
    }
    io::set_console(nullptr, nullptr);
}

}  // namespace
