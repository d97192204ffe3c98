// The triangle reference case run in-process as the station-weights program runs it, with an
// "IOP" card added to every control file: the reordered runs give the concentrations of the
// geometry file's order at every node and the same weights file; a narrower front; the order
// cache read back by the second model run, and computed again when damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver_data.hpp"
#include "driver/geom.hpp"
#include "driver/modelinput.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polyfiles.hpp"
#include "driver/polygeom.hpp"
#include "driver/read_geom.hpp"
#include "driver/read_torveqfile.hpp"
#include "driver/weights.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/control/wqmain.hpp"
#include "model/mesh/eopts.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

using namespace model;

constexpr int LOG = 9;
const std::string GRIDF = io::fixed("grid.bin", 60);

// Concentrations of every model run of one whole run (run, then the results file's values)
// and the weights file it wrote.
struct Outcome {
    std::vector<std::vector<float>> conc;
    std::string weights;
};

class ReorderedRun : public testsupport::ScratchTest {
protected:
    ReorderedRun() : ScratchTest("elreord-run") {}

    void SetUp() override {
        ScratchTest::SetUp();
        const fs::path src = testsupport::data_path("reference/triangles");
        for (const char* f : {"grid.bin", "sta.txt", "poly.txt"}) fs::copy_file(src / f, dir.path() / f);
        io::open(LOG, "run.log");
        driver::read_grid_file(GRIDF, LOG);
        driver::read_polygon_file(io::fixed("poly.txt", 60), d.poly, LOG);
        driver::read_station_file(io::fixed("sta.txt", 60), d.sta, LOG);
        driver::polygon_centroids(d.poly, d.search);
        driver::centroid_nodes(d.poly, driver::grid_x(), driver::grid_y(), driver::grid_active(), d.search, LOG);
        driver::station_nodes(d.sta, driver::grid_x(), driver::grid_y(), d.search, LOG);
        driver::station_polygons(d.poly, d.sta, d.search);
        driver::polygon_nodes(d.poly, driver::grid_x(), driver::grid_y(), driver::grid_active(), d.search, LOG);
    }
    driver::RunData d;
    // The control file's commented IOP card replaced by a live one with `value` (F8.2).
    static void add_iop_card(const std::string& value) {
        std::vector<std::string> lines = testsupport::crlf_lines(testsupport::read_file("w0.txt"));
        for (std::string& line : lines)
            if (line.rfind("com IOP", 0) == 0) line = io::fixed(testsupport::card("IOP", {value}), 80);
        testsupport::write_file("w0.txt", testsupport::crlf_text(lines));
    }

    // One whole run; `between(r)` is called before model run r.
    template <class Between>
    Outcome run(const std::string& iop, Between between) {
        Outcome o;
        const int32_t nsta = d.sta.NSTA;
        driver::create_weights(d.wgt, d.poly.NPOLY, nsta);
        for (int32_t r = 1; r <= (nsta + 4) / 5; ++r) {
            driver::write_model_input(d.search, d.sta, GRIDF, r);
            if (!iop.empty()) add_iop_card(iop);
            between(r);
            const testsupport::Outcome stop = testsupport::outcome_of([] { model::WQMAIN(); });
            if (stop.stopped) {
                ADD_FAILURE() << "model run " << r << " stopped: " << stop.status << " " << stop.message
                              << console.str();
                return o;
            }
            driver::Results res;
            driver::read_results_file("w0.brs", res);
            std::vector<float> c;
            for (int32_t k = 1; k <= res.NQ; ++k) c.insert(c.end(), res.CRES.column(k), res.CRES.column(k) + res.NPR);
            o.conc.push_back(c);
            driver::read_torveqfile(d.res);
            driver::store_weights(d.wgt, d.search, d.res, 5 * r - 4, std::min(5, nsta - 5 * r + 5));
        }
        driver::write_weights(io::fixed("weights.out", 60), d.wgt, d.search, d.sta, LOG);
        o.weights = testsupport::read_file("weights.out");
        return o;
    }
    Outcome run(const std::string& iop) {
        return run(iop, [](int32_t) {});
    }

    static std::vector<int32_t> elord() { return {BLKNOD.ELORD.data(), BLKNOD.ELORD.data() + BLK1.NE}; }

    static int32_t front_width(const std::vector<int32_t>& order) {
        std::vector<int32_t> work(2 * std::size_t(BLK1.NSZF) + 1);
        double sum = 0;
        int32_t width = 0;
        EOPTS(order.data(), work.data(), int32_t(order.size()), BLK1.NSZF, sum, width);
        return width;
    }

    std::vector<int32_t> cached() {
        const std::string f = testsupport::read_file("OPTM_TMP");
        std::vector<int32_t> w(f.size() / 4);
        for (std::size_t i = 0; i < w.size(); ++i) {
            uint32_t x = 0;
            for (int b = 3; b >= 0; --b) x = x << 8 | uint8_t(f[4 * i + std::size_t(b)]);
            w[i] = int32_t(x);
        }
        return w;
    }
    // The framed record of NE, option and an order.
    static std::vector<int32_t> record(int32_t option, const std::vector<int32_t>& order) {
        const int32_t bytes = 4 * (int32_t(order.size()) + 2);
        std::vector<int32_t> w = {bytes, int32_t(order.size()), option};
        w.insert(w.end(), order.begin(), order.end());
        w.push_back(bytes);
        return w;
    }
    static void write_words(const std::vector<int32_t>& w) {
        std::string f;
        for (int32_t x : w) {
            for (int b = 0; b < 4; ++b) f += char(uint32_t(x) >> (8 * b) & 0xff);
        }
        testsupport::write_file("OPTM_TMP", f);
    }
};

void expect_same_concentrations(const Outcome& got, const Outcome& want, const std::string& what) {
    ASSERT_EQ(got.conc.size(), want.conc.size()) << what;
    for (std::size_t r = 0; r < want.conc.size(); ++r) {
        ASSERT_EQ(got.conc[r].size(), want.conc[r].size()) << what;
        std::size_t off = 0;  // values outside the tolerance (a NaN among them)
        for (std::size_t i = 0; i < want.conc[r].size(); ++i)
            off += !(std::fabs(got.conc[r][i] - want.conc[r][i]) <= 2e-6f);
        EXPECT_EQ(off, 0u) << what << ", model run " << r + 1;
    }
}

// The weights files agree but for one unit in the last printed decimal of a weight.
void expect_same_weights(const std::string& got, const std::string& want, const std::string& what) {
    std::istringstream g(got), w(want);
    std::string a, b;
    std::size_t lines = 0;
    while (std::getline(w, b)) {
        ASSERT_TRUE(std::getline(g, a)) << what;
        ++lines;
        if (lines == 1 || a == b) {
            EXPECT_EQ(a, b) << what;
            continue;
        }
        std::replace(a.begin(), a.end(), ',', ' ');
        std::replace(b.begin(), b.end(), ',', ' ');
        std::istringstream fa(a), fb(b);
        double x = 0, y = 0;
        while (fb >> y) {
            ASSERT_TRUE(fa >> x) << what << ", line " << lines;
            EXPECT_NEAR(x, y, 1.0001e-6) << what << ", line " << lines;
        }
    }
    EXPECT_FALSE(std::getline(g, a)) << what;
}

}  // namespace

TEST_F(ReorderedRun, EveryStartMethodKeepsConcentrationsAndWeights) {
    const Outcome plain = run("");
    ASSERT_EQ(plain.conc.size(), 2u);
    const std::vector<int32_t> file = elord();  // a run without the card keeps the file's order
    for (const char* iop : {"1.0", "2.0", "3.0"}) {
        fs::remove("OPTM_TMP");
        const Outcome reordered = run(iop);
        expect_same_concentrations(reordered, plain, std::string("IOP ") + iop);
        expect_same_weights(reordered.weights, plain.weights, std::string("IOP ") + iop);
        // A permutation, with a front no wider than the geometry file's order.
        std::vector<int32_t> sorted = elord();
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> all(sorted.size());
        std::iota(all.begin(), all.end(), 1);
        EXPECT_EQ(sorted, all) << "IOP " << iop;
        EXPECT_LE(front_width(elord()), front_width(file)) << "IOP " << iop;
        EXPECT_NE(elord(), file) << "IOP " << iop;
    }
}

TEST_F(ReorderedRun, SecondModelRunReadsTheCacheBack) {
    const Outcome plain = run("");
    // "-1.0" asks for the cache: the first model run computes the order and keeps it, the
    // second one takes whatever valid order the cache holds (here the reverse of the one kept).
    std::vector<int32_t> planted;
    const Outcome cached_run = run("-1.0", [&](int32_t r) {
        if (r != 2) return;
        const std::vector<int32_t> kept = cached();
        ASSERT_EQ(kept, record(1, elord()));
        planted = elord();
        std::reverse(planted.begin(), planted.end());
        write_words(record(1, planted));
    });
    EXPECT_EQ(elord(), planted);
    EXPECT_EQ(cached(), record(1, planted));
    expect_same_concentrations(cached_run, plain, "IOP -1.0");
    expect_same_weights(cached_run.weights, plain.weights, "IOP -1.0");
}

TEST_F(ReorderedRun, DamagedCacheIsComputedAgain) {
    const Outcome plain = run("");
    std::vector<int32_t> first;
    const Outcome recomputed = run("-1.0", [&](int32_t r) {
        if (r != 2) return;
        first = elord();
        std::vector<int32_t> damaged = first;
        damaged[10] = damaged[11];  // an element twice, another one missing
        write_words(record(1, damaged));
    });
    EXPECT_EQ(elord(), first);
    EXPECT_EQ(cached(), record(1, first));
    expect_same_concentrations(recomputed, plain, "IOP -1.0, damaged cache");
    expect_same_weights(recomputed.weights, plain.weights, "IOP -1.0, damaged cache");
}
