// The solver's buffer files: the numbered files not yet deleted are deleted, and a count beyond
// the deletion marks stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/common/blk1.hpp"
#include "model/common/blkbuf.hpp"
#include "model/common/param.hpp"
#include "model/solver/buffiles.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using testsupport::outcome_of;
using testsupport::write_file;

class BuffilesTest : public testsupport::ScratchTest {
protected:
    BuffilesTest() : ScratchTest("buffiles") {}
};

// Both calls write to the same console capture, which is not cleared in between, so the text
// checked at the end covers the whole test.
TEST_F(BuffilesTest, DeletesTheNumberedFilesNotYetDeleted) {
    write_file("TBUF.0001", "old");
    write_file("TBUF.0002", "old");
    write_file("TBUF0003", "old");
    BLKBUF.BUFPRE = "TBUF";
    BLK1.IBUFU = 9;
    // File 1 exists but carries mark 1, so its survival shows that the mark decides, not the
    // presence of the file.
    BLKBUF.NBF = 2;
    BLKBUF.IBFDEL(1) = 1;
    BLKBUF.IBFDEL(2) = 0;

    BLKBUF.IVRSID = 5;  // no scheme: nothing happens
    BUFFILES(1);
    EXPECT_EQ(console.str(), "");
    EXPECT_TRUE(std::filesystem::exists("TBUF.0002"));

    // Scheme 4 puts a dot before the four-digit number and leaves the name in BUFNAM; scheme 6
    // below has no dot and uses BUFNM6.
    BLKBUF.IVRSID = 4;
    BUFFILES(1);
    EXPECT_TRUE(std::filesystem::exists("TBUF.0001"));  // marked deleted already
    EXPECT_FALSE(std::filesystem::exists("TBUF.0002"));
    EXPECT_EQ(BLKBUF.BUFNAM, "TBUF.0002");

    BLKBUF.NBF = 3;
    BLKBUF.IBFDEL(3) = 0;
    BLKBUF.IVRSID = 6;
    BLKBUF.IBFDEL(2) = 1;
    BUFFILES(1);
    EXPECT_FALSE(std::filesystem::exists("TBUF0003"));
    EXPECT_EQ(BLKBUF.BUFNM6, "TBUF0003");
    // One line per file with its mark as it stood before the deletion: 1, 0 from the call with two
    // files, then 1, 1, 0 from the call with three.
    EXPECT_EQ(console.str(), std::string(11, ' ') + "1\n" + std::string(11, ' ') + "0\n" + std::string(11, ' ') +
                                 "1\n" + std::string(11, ' ') + "1\n" + std::string(11, ' ') + "0\n");
    // The blocks are global and outlive the test, so the count and marks are cleared for later
    // ones.
    BLKBUF.NBF = 0;
    BLKBUF.IBFDEL.fill(0);
}

TEST_F(BuffilesTest, StopsOnACountBeyondItsMarks) {
    BLKBUF.IVRSID = 4;
    for (int32_t nbf : {-1, int32_t(MBUFF) + 1}) {
        BLKBUF.NBF = nbf;
        // Emptied each round so that the first count's messages cannot satisfy the second's
        // checks.
        console.str("");
        EXPECT_EQ(outcome_of([] { BUFFILES(1); }).status, 1) << nbf;
        EXPECT_NE(console.str().find("ERROR -- SOLVER BUFFERS: BUFFER FILE COUNT OUT OF RANGE:"), std::string::npos)
            << console.str();
        EXPECT_NE(console.str().find("STOP in BUFFILES"), std::string::npos) << console.str();
    }
    BLKBUF.NBF = 0;
}

}  // namespace
