// Point sources, rates and settling velocities by constituent type and position in the column.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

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

}  // namespace
