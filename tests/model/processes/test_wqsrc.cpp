// Point sources, rates and settling velocities by constituent type and position in the column.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/processes/wqsrc.hpp"
#include "test_support.hpp"
#include "wqsrc_fixture.hpp"

namespace {

using namespace model;
using namespace wqsrctest;

TEST(Wqsrc, DriverTracersAreConservativeEverywhere) {
    const PointValues C = values({1.0f, 0.5f, 0.2f, 0.0f, 0.7f});
    const PointValues CB = values({0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    for (int32_t netyp = 1; netyp <= 24; ++netyp) {
        for (int32_t mode : {0, 1}) {
            setup({1, 1, 1, 1, 1}, netyp);
            const Out o = call(C, CB, 2.0f, mode);
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(o.src[k], 0.0f) << "NETYP " << netyp << " mode " << mode;
                EXPECT_EQ(o.dkr[k], 0.0f) << "NETYP " << netyp << " mode " << mode;
                EXPECT_EQ(o.ws[k], 0.0f) << "NETYP " << netyp << " mode " << mode;
            }
        }
    }
}

TEST(Wqsrc, ArbitraryConstituentTermsByPosition) {
    // Constituent 1: settling ws, benthic source ben, growth g on itself, bed-coupled with bed
    // growth gb (per day). Constituent 2: growth g2 on constituent 1. Bed thickness and
    // diffusion of material 1.
    const float ws = 1e-4f, ben = 2e-5f, g = 3e-6f, g2 = 5e-6f, gb = 0.864f, thk = 0.5f, dif = 0.01f;
    const float H = 2.5f;
    const PointValues C = values({2.0f, 3.0f});
    const PointValues CB = values({4.0f, 5.0f});
    struct Case {
        int32_t netyp, mode;
        float src1, dkr1, ws1, src2, dkr2;
    };
    const float X = dif / thk;
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0},  // surface face
        {11, 0, 0, 0, 0, 0, 0},
        {12, 0, ben, 0, ws, 0, 0},  // bed face: settling, benthic flux
        {2, 0, ben, 0, ws, 0, 0},
        {16, 0, ben / H + 4.0f * dif / H, g - ws / H - dif / H, 0, 2.0f * g2 + 5.0f * dif / H, -dif / H},
        {6, 0, ben / H + 4.0f * dif / H, g - ws / H - dif / H, 0, 2.0f * g2 + 5.0f * dif / H, -dif / H},
        {21, 0, 0, g, ws, 2.0f * g2, 0},  // inside the column
        {15, 0, 0, g, ws, 2.0f * g2, 0},
        {13, 0, 0, 0, 0, 0, 0},  // side face: no terms
        {0, 0, 0, 0, 0, 0, 0},   // codes outside the table
        {25, 0, 0, 0, 0, 0, 0},
        {16, 1, 2.0f * X, gb / 86400.0f - X, 0, 0, 0},  // bed mode
    };
    for (const Case& c : cases) {
        setup({1, 1}, c.netyp);
        BLK1.RATEQ(1, 1, 1) = ws;
        BLK1.RATEQ(1, 2, 1) = ben;
        BLK1.RATEQ(1, 3, 1) = g;
        BLK1.RATEQ(2, 3, 1) = g2;
        BLK1.RATEB(1, 3, 1) = gb;
        BLKCON.IBEDQ(1) = 1;
        BLKBED.BEDTHK(1) = thk;
        BLKBED.BEDDIF(1) = dif;
        const Out o = call(C, CB, H, c.mode);
        const std::string what = "NETYP " + std::to_string(c.netyp) + " mode " + std::to_string(c.mode);
        EXPECT_FLOAT_EQ(o.src[0], c.src1) << what;
        EXPECT_FLOAT_EQ(o.dkr[0], c.dkr1) << what;
        EXPECT_FLOAT_EQ(o.ws[0], c.ws1) << what;
        EXPECT_FLOAT_EQ(o.src[1], c.src2) << what;
        EXPECT_FLOAT_EQ(o.dkr[1], c.dkr2) << what;
        EXPECT_FLOAT_EQ(o.ws[1], 0.0f) << what;
    }
}

TEST(Wqsrc, TemperatureFactorOnlyWithATemperatureConstituent) {
    const PointValues C = values({1.0f, 25.0f});
    setup({1, 14}, 21);
    BLK1.RATEQ(1, 1, 1) = 1e-4f;
    BLKCON.THARBS(1) = 1.05f;
    EXPECT_FLOAT_EQ(call(C, C, 2.0f).ws[0], 1e-4f);
    // The factor reads the temperature at the temperature position: 1.05^5 = 1.2762816.
    BLKCON.ITEMP = 2;
    EXPECT_NEAR(call(C, C, 2.0f).ws[0], 1.2762816e-4f, 1e-10f);
}

TEST(Wqsrc, SedimentExchangeByPosition) {
    const float setv = 1e-3f, sedsrc = 2e-4f, H = 2.0f;
    struct Case {
        int32_t type, netyp, mode;
        float c, setv;
        float src, dkr, ws;
    };
    const Case cases[] = {
        {12, 12, 0, 1.0f, setv, sedsrc, 0, setv},
        {12, 16, 0, 1.0f, setv, sedsrc / H, -setv / H, 0},
        {12, 21, 0, 1.0f, setv, 0, 0, setv},
        {12, 1, 0, 1.0f, setv, 0, 0, 0},
        {12, 16, 1, 1.0f, setv, 0, 0, 0},
        {13, 12, 0, 1.0f, setv, sedsrc, setv, 0},   // net deposition
        {13, 12, 0, 1.0f, -setv, sedsrc, 0, setv},  // net erosion: an outflow
        {13, 16, 0, 1.0f, setv, sedsrc / H, setv / H, 0},
        {13, 21, 0, 1.0f, setv, 0, 0, -setv},
        {13, 11, 0, 1.0f, setv, 0, 0, 0},
    };
    for (const Case& c : cases) {
        setup({c.type}, c.netyp);
        BLKCON.SETV = c.setv;
        BLKCON.SEDSRC = sedsrc;
        const PointValues C = values({c.c});
        const Out o = call(C, C, H, c.mode);
        const std::string what = "type " + std::to_string(c.type) + " NETYP " + std::to_string(c.netyp);
        EXPECT_FLOAT_EQ(o.src[0], c.src) << what;
        EXPECT_FLOAT_EQ(o.dkr[0], c.dkr) << what;
        EXPECT_FLOAT_EQ(o.ws[0], c.ws) << what;
    }
}

TEST(Wqsrc, TypesWithoutTerms) {
    // Nitrate, salinity and unknown codes get nothing; in bed mode nor do the reacting types.
    const PointValues C = values({1.0f, 2.0f, 3.0f});
    setup({7, 14, 99}, 16);
    Out o = call(C, C, 2.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(o.src[k] + o.dkr[k] + o.ws[k], 0.0f);
    setup({2, 3, 4, 5, 6, 8, 9, 10}, 16);
    for (int k = 1; k <= 8; ++k)
        for (int s = 1; s <= 2; ++s) BLK1.RATEQ(k, s, 1) = 1e-4f;
    o = call(C, C, 2.0f, 1);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(o.src[k] + o.dkr[k] + o.ws[k], 0.0f);
}

TEST(Wqsrc, CouplingsToMissingConstituentsAndASeventhArbitraryConstituentAddNothing) {
    // Constituent 1 couples to slot 0 and to slot 5 (beyond NQAL = 2); constituent 2 couples
    // to constituent 1. Only the valid coupling contributes.
    setup({1, 1}, 16);
    BLKCON.ICOUPL(1, 1) = 2;
    BLKCON.ICOUPL(1, 2) = 0;
    BLKCON.ICOUPL(1, 3) = 5;
    BLK1.RATEQ(1, 3, 1) = 1e-3f;
    BLK1.RATEQ(1, 4, 1) = 1e-3f;
    BLK1.RATEQ(2, 3, 1) = 2e-3f;
    const PointValues C = values({2.0f, 3.0f});
    Out o = call(C, C, 2.0f);
    EXPECT_EQ(o.src[0], 0.0f);
    EXPECT_EQ(o.dkr[0], 0.0f);
    EXPECT_FLOAT_EQ(o.src[1], 2.0f * 2e-3f);

    // Only six arbitrary constituents have coupling tables: a seventh gets no terms.
    setup({1, 1, 1, 1, 1, 1, 1}, 16);
    for (int k = 1; k <= 7; ++k) BLK1.RATEQ(k, 1, 1) = 1e-3f;  // settling
    const PointValues C7 = values({1, 1, 1, 1, 1, 1, 1});
    o = call(C7, C7, 2.0f);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(o.dkr[k], -1e-3f / 2.0f);
    EXPECT_EQ(o.dkr[6], 0.0f);
}

// The words wqsrc_point leaves for constituents 1..NQAL, SRC, DKR and WS in turn.
std::vector<uint32_t> point_words(const WqsrcElement& e, const PointValues& C, const PointValues& CB, float U, float V,
                                  float H) {
    PointValues ws;
    ws.fill(99.0f);
    BLKCON.SRC.fill(99.0f);
    BLKCON.DKR.fill(99.0f);
    wqsrc_point(e, C, CB, U, V, H, ws);
    std::vector<uint32_t> w;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k)
        for (float v : {BLKCON.SRC(k), BLKCON.DKR(k), ws(k)}) w.push_back(std::bit_cast<uint32_t>(v));
    return w;
}

TEST(Wqsrc, TermsTheSameAtEveryPointAreKnownFromTheElement) {
    // Each set-up on five arbitrary constituents coupled to constituent 1 (the fixture's), with
    // whether their terms are the same words at every point.
    struct Case {
        const char* name;
        int32_t netyp;
        int32_t mode;
        void (*apply)();
        bool same;
        bool reads_c1 = false;  // a coupling reads constituent 1 (inside the column and in it)
    };
    const Case cases[] = {
        {"zero rates, column (the station program's)", 16, 0, [] {}, true, true},
        {"zero rates of sign minus, column", 16, 0,
         [] {
             for (int32_t k = 1; k <= 5; ++k)
                 for (int32_t s = 1; s <= 3; ++s) BLK1.RATEQ(k, s, 1) = -0.0f;
         },
         true, true},
        {"settling and a benthic source at the bed face", 12, 0,
         [] {
             BLK1.RATEQ(2, 1, 1) = 1e-4f;
             BLK1.RATEQ(2, 2, 1) = 2e-5f;
         },
         true},
        {"settling inside the column", 15, 0, [] { BLK1.RATEQ(3, 1, 1) = 1e-4f; }, true, true},
        {"growth on itself, column", 16, 0, [] { BLK1.RATEQ(1, 3, 1) = 3e-6f; }, true, true},
        {"no terms (side face)", 13, 0, [] { BLK1.RATEQ(2, 3, 1) = 3e-6f; }, true},
        {"settling divided by the depth, column", 16, 0, [] { BLK1.RATEQ(4, 1, 1) = 1e-4f; }, false},
        {"benthic source divided by the depth, column", 16, 0, [] { BLK1.RATEQ(4, 2, 1) = 2e-5f; }, false},
        {"growth on constituent 1", 15, 0, [] { BLK1.RATEQ(2, 3, 1) = 5e-6f; }, false},
        {"a bed under the column", 16, 0,
         [] {
             BLKBED.BEDTHK(1) = 0.5f;
             BLKBED.BEDDIF(1) = 0.0f;
         },
         false},
        {"a temperature constituent", 16, 0, [] { BLKCON.ITEMP = 1; }, false},
        {"bed mode", 16, 1, [] {}, false},
    };
    const PointValues C1 = values({1.0f, 0.5f, 0.2f, 0.0f, 0.7f});
    const PointValues C2 = values({-3.0f, 1e30f, 0.0f, -0.0f, 2.0f});
    const PointValues CB1 = values({0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    const PointValues CB2 = values({9.0f, -1.0f, 0.0f, 4.0f, 1e-20f});
    for (const Case& c : cases) {
        setup({1, 1, 1, 1, 1}, c.netyp);
        c.apply();
        WqsrcElement e;
        wqsrc_element(1, c.mode, e);
        EXPECT_EQ(e.same_at_points, c.same) << c.name;
        EXPECT_EQ(same_sources_at(e, C1, 2.0f), c.same) << c.name;
        if (!c.same) continue;
        const std::vector<uint32_t> first = point_words(e, C1, CB1, 0.1f, 0.2f, 2.0f);
        EXPECT_EQ(point_words(e, C2, CB2, -0.4f, 0.0f, 0.001f), first) << c.name;
        EXPECT_EQ(point_words(e, C2, CB1, 0.3f, 1.5f, std::numeric_limits<float>::infinity()), first) << c.name;
        // What the words are held for: a depth of at least 0.001, coupled values finite.
        EXPECT_FALSE(same_sources_at(e, C1, std::numeric_limits<float>::quiet_NaN())) << c.name;
        EXPECT_FALSE(same_sources_at(e, C1, 0.0005f)) << c.name;
        PointValues inf = C1;
        inf(1) = std::numeric_limits<float>::infinity();
        EXPECT_EQ(same_sources_at(e, inf, 2.0f), !c.reads_c1) << c.name;
        EXPECT_TRUE(same_sources_at(e, values({1.0f, INFINITY, NAN, 0.0f, 0.7f}), 2.0f)) << c.name;
    }
    // Where they are not held: an infinite coupled value makes a NaN of the zero rate's product.
    setup({1, 1, 1, 1, 1}, 16);
    WqsrcElement e;
    wqsrc_element(1, 0, e);
    PointValues inf = C1;
    inf(1) = std::numeric_limits<float>::infinity();
    point_words(e, inf, CB1, 0.1f, 0.2f, 2.0f);
    EXPECT_TRUE(std::isnan(BLKCON.SRC(2)));
    // And at position 3 a depth of 0 makes a NaN of 0 / H.
    point_words(e, C1, CB1, 0.1f, 0.2f, 0.0f);
    EXPECT_TRUE(std::isnan(BLKCON.DKR(1)));
}

}  // namespace
