// Whole model calls on a layered mesh: a flat-bed box whose corner nodes carry one or two
// layers of uneven thickness, so that its columns hold bricks, wedges, pyramids and tetrahedra,
// held at 1 at x = 0 and at 0 at x = L. Steady diffusion gives C = 1 - x/L at every node of the
// network, and the surface values of the same problem without layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/runs/layered_box.hpp"
#include "model/runs/model_run_fixture.hpp"

namespace {

using namespace modelrun;

constexpr double L = 4.0;

std::string figure(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

class LayeredRun : public ModelRunTest {
protected:
    Box box = layered_box();

    /// How the ends are held: every column node by "SN"/"SD" column cards, or the surface nodes
    /// by "BN" cards with negative node numbers (held whatever the flow), or at x = 0 with a
    /// positive number (held only while water flows in: in still water, never).
    enum class Held { Columns, NegativeBN, PositiveBNAtStart };

    /// One steady step of one conservative tracer, held at 1 at x = 0 and 0 at x = L, with
    /// diffusion option `idiff`; with `layered` the corner nodes get their layers from LD2 cards
    /// (two layers: 30 % and 70 % of the depth).
    void run_box(bool layered, int32_t idiff = 2, Held how = Held::Columns) {
        write_grid(box.mesh);
        ConstituentFile f = conservative_tracer();
        ControlDeck d;
        d.ic = {0.5};
        std::vector<std::string> c = control_lines(d);
        const auto at = [&c](const std::string& prefix) {
            return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        };
        if (idiff == 4) {
            // The extent of the element along the flow times DIFF1 stays below DMIN1: a uniform
            // tensor (1 along x, 0.05 across).
            *at("DF") = card("DF", {"1", "1.", ".05", ".1", "1.", "1."});
        }
        if (layered) {
            *at("C1") = card("C1", {"1", "0", "-1", "0", "0", "-1", std::to_string(idiff), "0", "1"});
            std::vector<std::string> ld;
            for (const auto& [n, l] : box.layers)
                ld.push_back(l == 1 ? card("LD2", {std::to_string(n), "1", "1."})
                                    : card("LD2", {std::to_string(n), "2", ".3", ".7"}));
            c.insert(at("ENDGEO"), ld.begin(), ld.end());
        }
        // The held ends: every node of their columns, as column boundary values; both ends carry
        // two layers, so a corner column has four nodes below its surface node and a mid-side
        // column two.
        std::vector<std::string> held;
        for (std::size_t n = 0; n < box.mesh.nodes.size(); ++n) {
            const double x = box.mesh.nodes[n].x;
            if (x != 0.0 && x != L) continue;
            const std::string value = x == 0.0 ? "1." : "0.";
            if (how != Held::Columns) {
                const bool positive = how == Held::PositiveBNAtStart && x == 0.0;
                const int32_t node = int32_t(n + 1);
                held.push_back(card("BN", {std::to_string(positive ? node : -node), value}));
                continue;
            }
            held.push_back(card("SN", {std::to_string(n + 1), value}));
            const int32_t below = !layered ? 0 : box.layers.count(int32_t(n + 1)) ? 4 : 2;
            for (int32_t i = 0; i < below; ++i) held.push_back(card("SD", {"", value}));
        }
        // "BN" cards come before the column cards, in node order as the box lists its nodes.
        c.insert(at("DT") + 1, held.begin(), held.end());
        write_files(constituent_lines(f), c);
        const Outcome o = run();
        ASSERT_FALSE(o.stopped) << o.status << " " << o.message << "\n" << console.str().substr(0, 3000);
    }

    /// Largest difference from 1 - x/L over nodes 1..np.
    static double worst(int32_t np) {
        double w = 0.0;
        for (int32_t n = 1; n <= np; ++n)
            w = std::max(w, std::fabs(double(model::BLKNOD.CONC(1, n)) - (1.0 - model::BLKXYZ.CORD(n, 1) / L)));
        return w;
    }
};

TEST_F(LayeredRun, EveryNodeOfEveryFamilyHoldsTheLinearProfile) {
    run_box(true);
    const int32_t np = model::BLK1.NP;
    const int32_t surface = int32_t(box.mesh.nodes.size());
    ASSERT_GT(np, surface);
    std::set<int32_t> families;
    for (int32_t e = 1; e <= model::BLK1.NE; ++e)
        if (model::BLKNOD.IMAT(e) > 0 && model::BLKNOD.NETYP(e) / 10 == 2) families.insert(model::BLKNOD.NETYP(e));
    EXPECT_EQ(families, (std::set<int32_t>{21, 22, 23, 24}));  // brick, wedge, pyramid, tetrahedron
    for (int32_t n = 1; n <= np; ++n) ASSERT_GT(model::BLKXYZ.CORD(n, 1), -1.0e19) << "node " << n;
    const double err = worst(np);
    EXPECT_LT(err, 1e-5);
    RecordProperty("layered_worst_error", figure(err));

    std::vector<float> layered_surface;
    for (int32_t n = 1; n <= surface; ++n) layered_surface.push_back(model::BLKNOD.CONC(1, n));
    run_box(false);
    ASSERT_EQ(model::BLK1.NP, surface);
    EXPECT_LT(worst(surface), 1e-5);
    double diff = 0.0;
    for (int32_t n = 1; n <= surface; ++n)
        diff = std::max(diff, std::fabs(double(layered_surface[std::size_t(n - 1)]) - model::BLKNOD.CONC(1, n)));
    EXPECT_LT(diff, 1e-5);
    RecordProperty("surface_difference", figure(diff));
}

TEST_F(LayeredRun, SurfaceNodesHeldWhateverTheFlowHoldTheirColumns) {
    // "BN" cards with negative numbers at both ends in still water: every node below a held
    // surface node is held with it, and the profile holds at every node of the network.
    run_box(true, 2, Held::NegativeBN);
    const int32_t np = model::BLK1.NP;
    ASSERT_GT(np, int32_t(box.mesh.nodes.size()));
    int32_t held_below = 0;
    for (int32_t n = 1; n <= np; ++n) {
        const double x = model::BLKXYZ.CORD(n, 1);
        const bool end = x == 0.0 || x == L;
        EXPECT_EQ(model::BLKNOD.NFIX(n), end ? 1 : 0) << "node " << n << " x " << x;
        if (end && n > int32_t(box.mesh.nodes.size())) ++held_below;
    }
    // Each end: two corner columns of four nodes below the surface and a mid-side one of two.
    EXPECT_EQ(held_below, 2 * (4 + 4 + 2));
    const double err = worst(np);
    EXPECT_LT(err, 1e-5);
    RecordProperty("held_by_bn_worst_error", figure(err));

    // A positive number at x = 0 holds there only while water flows in, and nothing flows: the
    // surface node and its whole column are free, and the box takes the value 0 of the other
    // end everywhere.
    run_box(true, 2, Held::PositiveBNAtStart);
    ASSERT_EQ(model::BLK1.NP, np);
    for (int32_t n = 1; n <= np; ++n) {
        const double x = model::BLKXYZ.CORD(n, 1);
        EXPECT_EQ(model::BLKNOD.NFIX(n), x == L ? 1 : 0) << "node " << n << " x " << x;
        EXPECT_NEAR(model::BLKNOD.CONC(1, n), 0.0f, 1e-5f) << "node " << n;
    }
}

TEST_F(LayeredRun, OptionFourTakesTheDiffusivityOfTheVerticalLines) {
    // Without stratification every line node gets the profile DIFF3 Zr = 0.1 x 2, and the
    // profile holds as with the other options.
    run_box(true, 4);
    const int32_t np = model::BLK1.NP;
    for (int32_t n = 1; n <= np; ++n) EXPECT_NEAR(model::BLKNOD.EZ(n), 0.2f, 1e-6f) << "node " << n;
    EXPECT_LT(worst(np), 1e-5);
}

}  // namespace
