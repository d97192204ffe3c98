// The solver on one thread and on several: whole model calls as the station-weights program
// makes them on the two reference grids, and an element that stops the run in the middle of a
// pass. Every output file must be the same bytes whatever the thread count.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/common/getcard.hpp"
#include "model/control/wqmain.hpp"
#include "model/solver/front.hpp"
#include "model/solver/keptfactor.hpp"
#include "model/solver/tuned.hpp"
#include "reference_calls.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using referencecalls::Grid;
using referencecalls::model_call;

constexpr int SEVERAL = 4;

const std::vector<Grid>& GRIDS = referencecalls::grids();

// Sets the thread count for its lifetime, then the machine's again.
class Threads {
public:
    explicit Threads(int n) : saved_(tuned::threads()) { tuned::set_threads(n); }
    ~Threads() { tuned::set_threads(saved_); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

private:
    int saved_;
};

// Two model calls with the same stations on n threads: the first eliminates afresh, the second
// keeps its factorisation. The files of both calls, in order.
std::vector<std::string> two_calls(int n, const driver::CardImages& cards, const Grid& g,
                                   const std::filesystem::path& dir) {
    Threads threads(n);
    KEPT_FACTOR.set_reuse(false);
    KEPT_FACTOR.set_reuse(true);
    std::vector<std::string> files = model_call(cards, g.stations, dir);
    EXPECT_FALSE(KEPT_FACTOR.last_reused()) << g.name;
    for (std::string& f : model_call(cards, g.stations, dir)) files.push_back(std::move(f));
    EXPECT_TRUE(KEPT_FACTOR.last_reused()) << g.name;
    return files;
}

void prepare(const Grid& g, const testsupport::ScratchDir& dir, driver::CardImages& cards) {
    std::filesystem::copy_file(testsupport::data_path("reference/" + g.name + "/grid.bin"), dir.path() / "grid.bin");
    driver::WRTZQKFIL();
    driver::BLDCTL(cards, "grid.bin");
}

TEST(SolverThreads, ModelCallsGiveTheSameFilesOnOneThreadAndOnSeveral) {
    std::ostringstream console;
    io::set_console(nullptr, &console);
    for (const Grid& g : GRIDS) {
        testsupport::ScratchDir dir("threads_" + g.name);
        dir.enter();
        driver::CardImages cards;
        prepare(g, dir, cards);
        const std::vector<std::string> one = two_calls(1, cards, g, dir.path());
        const std::vector<std::string> several = two_calls(SEVERAL, cards, g, dir.path());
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

Stopped stopping_front(int n) {
    Threads threads(n);
    KEPT_FACTOR.set_reuse(false);
    io::open(3, "listing.txt");
    io::open(ECHO_CHANNEL, "echo.txt");
    BLK1.LOUT = 3;
    std::ostringstream console;
    io::set_console(nullptr, &console);
    Stopped s;
    try {
        int32_t one = 1;
        FRONT(one);
    } catch (const io::Stop& stop) {
        s.status = stop.status;
    }
    io::set_console(nullptr, nullptr);
    io::close(3);
    io::close(ECHO_CHANNEL);
    KEPT_FACTOR.set_reuse(true);
    s.console = console.str();
    s.echo = testsupport::read_file("echo.txt");
    return s;
}

TEST(SolverThreads, AnElementThatStopsThePassStopsItAsOnOneThread) {
    const Grid& g = GRIDS[0];
    testsupport::ScratchDir dir("threads_stop");
    dir.enter();
    driver::CardImages cards;
    prepare(g, dir, cards);
    std::ostringstream console;
    io::set_console(nullptr, &console);
    driver::write_control_file(cards, 1, g.stations);
    WQMAIN();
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
    const Stopped one = stopping_front(1);
    const Stopped several = stopping_front(SEVERAL);
    BLKNOD.IMAT(first) = imat[0];
    BLKNOD.IMAT(second) = imat[1];

    EXPECT_EQ(one.status, 7511 % 256);
    // One of the two elements, or one of the grid's own of that type before them, stops it.
    EXPECT_NE(one.echo.find("Low diffusion for Elem"), std::string::npos) << one.echo;
    EXPECT_NE(one.console.find("STOP in COEF2 - Low Diffusion Value"), std::string::npos);
    EXPECT_TRUE(one == several) << several.echo << several.console;
}

}  // namespace
