#pragma once
// A FRONT or RESOL call's surroundings: a scratch directory with the listing and the echo file
// open, the console captured, step 1, the whole buffer, passes 1 and 2 saving nothing and
// re-using nothing yet, the element dispatch, and no stored factorisation.

#include <gtest/gtest.h>

#include <string>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/front.hpp"
#include "model/solver/storedfactor.hpp"
#include "test_support.hpp"

namespace solvertest {

inline constexpr int LISTING = 3;

class SolverCallTest : public testsupport::ScratchTest {
protected:
    explicit SolverCallTest(const std::string& tag) : ScratchTest(tag) {}

    void SetUp() override {
        using namespace model;
        ScratchTest::SetUp();
        io::open(LISTING, "listing.txt");
        io::open(ECHO_CHANNEL, "echo.txt");
        BLK1.LOUT = LISTING;
        BLK1.ICYC = 1;
        BLK1.IBUFU = 9;
        BLKBUF.MBUF = int32_t(MBUFSZ);
        BLKCON.NPS = 1;
        for (int32_t pass = 1; pass <= 2; ++pass) {
            BLKSAV.ISAV(pass) = -1;
            BLKSAV.ISAVA(pass) = 1;
            BLKSAV.IRESL(pass) = 0;
        }
        STORED_FACTOR.forget();
    }
};

}  // namespace solvertest
