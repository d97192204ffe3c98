// File management on small file-control blocks: keywords and their channels, the summary in
// the listing, the checks and stops, results files truncated at open and the echo file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/control/file.hpp"
#include "model/input/getcard.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using testsupport::code_status;
using testsupport::crlf_text;
using testsupport::outcome_of;
using testsupport::read_file;
using testsupport::write_file;

// Fills `s` with blanks up to `n` characters. `s` must not be longer than `n`: the difference is
// unsigned and would wrap to a huge count.
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// Each test writes its own control file w0.txt and data files into the scratch directory and then
// runs FILE there.
class FileTest : public testsupport::ScratchTest {
protected:
    FileTest() : ScratchTest("file") {}

    void SetUp() override {
        ScratchTest::SetUp();
        BLK1.MAXP = int32_t(MNP);
        BLK1.MAXE = int32_t(MEL);
        // FILE resets the factors of as many constituents as NQAL says, so the count is set before
        // each test.
        BLK1.NQAL = 0;
    }
    // Runs FILE; the exit status of the stop that ended it, or -1 when it returned.
    int run_file(int32_t mode = 1) {
        // The qualifier is needed because the C library has a type of the same name, and the
        // using-directive alone would leave a plain FILE ambiguous.
        return outcome_of([mode] { model::FILE(mode); }).status;
    }
};

TEST_F(FileTest, OpensEachNamedFileAndWritesTheSummaryInFixedOrder) {
    write_file("noDecay5.zqk", "abcd");  // 4 bytes: just enough
    write_file("geom.bin", std::string(16, '\0'));
    write_file("w0.txt", crlf_text({
                             "com a comment line",
                             "OUTRES  res.out",
                             "ZQKFIL  noDecay5.zqk /* constituent file",
                             "INBNGEO geom.bin",
                             "BCFIL  bc.txt",  // name from column 8: keyword "BCFIL  b", ignored
                             "OUTFIL  list.out",
                             "BOGUS   whatever",
                             "",
                             "OUTBNRSTrst.out",
                             "METOUT  met.out",
                             "ENDFIL",
                             "com after the block",
                             "C1             3",
                         }));
    ASSERT_EQ(run_file(), -1) << console.str();

    struct Channel {
        const char* what;
        int32_t var;
        int32_t channel;
        const char* name;
    };
    // The table copies the channel variables, so it must be built after the run. The last two rows
    // have no keyword in the block: FILE opens the control file and the echo file by itself.
    const Channel channels[] = {
        {"LOUT", BLK1.LOUT, 3, "list.out"},   {"IUZQK", BLKTIM.IUZQK, 30, "noDecay5.zqk"},
        {"IGEO", BLK1.IGEO, 60, "geom.bin"},  {"IRSTOUT", BLK1.IRSTOUT, 63, "rst.out"},
        {"IRESU", BLK1.IRESU, 64, "res.out"}, {"LHEAT", BLKTIM.LHEAT, 70, "met.out"},
        {"ICTL", BLK1.ICTL, 2, "w0.txt"},     {"echo", ECHO_CHANNEL, 75, "MESSTORVEQ.DAT"},
    };
    for (const Channel& c : channels) {
        EXPECT_EQ(c.var, c.channel) << c.what;
        EXPECT_TRUE(io::is_open(c.channel)) << c.what;
        EXPECT_EQ(io::channel_name(c.channel), c.name) << c.what;
    }
    // Channels and switches of keywords that the block does not use, or that were ignored, stay 0.
    for (int32_t unused : {BLK1.IBC, BLK1.IIC, BLK1.IRSTF, BLK1.IVEL, BLKMET.IUMET, BLKTIM.METMODE, BLK1.O2DGEO,
                           BLK1.O3DGEO, BLK1.I3DGEO, BLKSP.ISPU, BLKTIM.IUGRF, BLK1.IMASS, BLKTIM.IPELO, BLKCHR.IBINRS})
        EXPECT_EQ(unused, 0);
    EXPECT_FALSE(io::is_open(61));
    EXPECT_EQ(BLK1.IBUFU0, 9);
    EXPECT_EQ(BLKBUF.MBUF, 12400000);
    EXPECT_EQ(BLKBUF.IVRSID, 4);
    EXPECT_EQ(BLKCHR.CARDID, "ENDFIL  ");
    // A run without errors writes nothing to the console.
    EXPECT_EQ(console.str(), "");

    // The control file stays open just past "ENDFIL"; the card reader goes on from there.
    GETCARD(BLK1.ICTL, BLKCHR.CARDID, BLKCHR.CARDBUF);
    EXPECT_EQ(BLKCHR.CARDID, "C1      ");

    io::close_all();
    // The whole listing is compared byte for byte, so a change of its layout needs a new golden
    // file.
    EXPECT_EQ(read_file("list.out"), read_file(testsupport::data_path("model/control/file_listing.golden")));
    // The echo holds just what GETCARD read: the comment card it passed on its way to "C1", and
    // "C1" itself, each filled to 80 columns. The lines of the file block are not echoed.
    EXPECT_EQ(read_file("MESSTORVEQ.DAT"), crlf_text({pad("com after the block", 80), pad("C1             3", 80)}));
}

TEST_F(FileTest, SummaryLabelsOfEveryFileKind) {
    // Five bytes are enough, since FILE asks for a file that exists and is not too short, and does
    // not look at what is in it.
    for (const char* f : {"z.zqk", "bc.txt", "rin.bin", "met.txt", "vel.bin", "grf.txt"}) write_file(f, "12345");
    // The keywords stand in another order than the summary: "GRPHIN" comes first here and last
    // there. "OUTFIL" stands just before "ENDFIL", so the summary cannot be written until the
    // block has been read. "BCFIL" and "INPELO" share one file.
    write_file("w0.txt", crlf_text({
                             "GRPHIN  grf.txt",
                             "OUTSPL  spl.txt",
                             "INBN3DGEin3.bin",
                             "OUTBN3GEo3.bin",
                             "OUT2GE  o2.bin",
                             "VELBNFILvel.bin",
                             "METFIL  met.txt",
                             "OUTBNRESres.bin",
                             "OUTRST  rout.bin",
                             "INRST   rin.bin",
                             "BCFIL   bc.txt",
                             "ZQKFIL  z.zqk",
                             "OUTMASS mass.txt",
                             "INPELO  bc.txt",
                             "OUTFIL  list.out",
                             "ENDFIL",
                         }));
    ASSERT_EQ(run_file(), -1) << console.str();
    EXPECT_EQ(BLK1.IIC, 62);
    EXPECT_EQ(BLK1.IRSTF, 1);
    EXPECT_EQ(BLKCHR.IBINRS, 1);
    EXPECT_EQ(BLKTIM.METMODE, 2);
    EXPECT_EQ(BLKMET.IUMET, 4);
    // The name itself is kept as well, filled with blanks to 64 characters.
    EXPECT_EQ(BLKCON.VELFNM, pad("vel.bin", 64));
    EXPECT_EQ(BLK1.IMASS, 70);
    EXPECT_EQ(BLKTIM.LHEAT, 0);
    EXPECT_EQ(BLKTIM.IPELO, 121);
    EXPECT_EQ(BLKSP.ISPU, 69);
    io::close_all();
    const std::string listing = read_file("list.out");
    const std::string summary = crlf_text({
        " TORVEQ INPUT FILE NAME  " + pad("w0.txt", 64),
        " ZQK INPUT FILE NAME     " + pad("z.zqk", 64),
        " INPUT BC  FILE NAME     " + pad("bc.txt", 64),
        " INPUT RESTART FILE NAME " + pad("rin.bin", 64),
        " OUTPUT RESTART FILE NAME" + pad("rout.bin", 64),
        " OUTPUT RESULTS FILE NAME" + pad("res.bin", 64),
        " INPUT MET FILE NAME     " + pad("met.txt", 64),
        " INPUT VELOCITY FILE NAME" + pad("vel.bin", 64),
        " OUTPUT 2-D GEO FILE NAME" + pad("o2.bin", 64),
        " OUTPUT 3-D GEO FILE NAME" + pad("o3.bin", 64),
        " SELECTED NODE FILE NAME " + pad("spl.txt", 64),
        " INPUT 3-D GEO FILE NAME " + pad("in3.bin", 64),
        " INPUT GRAPH   FILE NAME " + pad("grf.txt", 64),
    });
    ASSERT_GE(listing.size(), summary.size());
    // Compares the tail of the listing only; whatever stands before the summary is not checked
    // here.
    EXPECT_EQ(listing.substr(listing.size() - summary.size()), summary);
}

TEST_F(FileTest, FailuresStopWithTheirMessagesAndStatus) {
    const std::string stop_line = "  STOP in Subroutine FILE - File Not Found Error\n";
    struct Case {
        const char* what;
        std::string control;  // contents of w0.txt ("" = no control file)
        std::string zqk;      // contents of z.zqk ("-" = no such file)
        int status;
        std::string console;  // expected console text ("" = not compared)
    };
    // A constituent file under 4 bytes counts as empty: 3 bytes stop with 7002, while 4 bytes
    // pass. The 7002 rows have no "OUTFIL" either, so the constituent file is checked before the
    // missing listing is reported. Status 29 is the stop for a file that cannot be opened, as with
    // the restart and PELO files, which get no message of FILE's own. Status 24 is the end of the
    // control file before "ENDFIL".
    const Case cases[] = {
        {"constituent file missing", crlf_text({"OUTFIL  list.out", "ZQKFIL  z.zqk", "ENDFIL"}), "-", code_status(7001),
         " >> Cannot find file \n    File Parameter:  ZQKFIL  \n    File Name:       " + pad("z.zqk", 64) + "\n" +
             stop_line},
        {"constituent file empty", crlf_text({"ZQKFIL  z.zqk", "ENDFIL"}), "", code_status(7002),
         " >> Required input data file is empty \n    File Parameter:  ZQKFIL  \n    File Name:       " +
             pad("z.zqk", 64) + "\n   Filesize =            0\n" + stop_line},
        {"constituent file of 3 bytes", crlf_text({"ZQKFIL  z.zqk", "ENDFIL"}), "abc", code_status(7002), ""},
        {"no listing", crlf_text({"ZQKFIL  z.zqk", "OUTRES  r.out", "ENDFIL"}), "abcd", code_status(7003),
         "  ERROR ---- NO OUTPUT FILE DEFINED\n    EXECUTION TERMINATED\n  STOP in Subroutine FILE\n"},
        {"no control file", "", "abcd", 29, ""},
        {"no ENDFIL", crlf_text({"OUTFIL  list.out", "ZQKFIL  z.zqk"}), "abcd", 24, ""},
        {"unchecked restart missing", crlf_text({"OUTFIL  list.out", "INBNRST nors.bin", "ENDFIL"}), "abcd", 29, ""},
        {"PELO data set missing", crlf_text({"OUTFIL  list.out", "INPELO  nopelo.txt", "ENDFIL"}), "abcd", 29, ""},
    };
    for (const Case& c : cases) {
        // Files of the row before are removed, or a row that needs a missing file would find the
        // old one.
        std::filesystem::remove("w0.txt");
        std::filesystem::remove("z.zqk");
        if (!c.control.empty()) write_file("w0.txt", c.control);
        if (c.zqk != "-") write_file("z.zqk", c.zqk);
        console.str("");
        EXPECT_EQ(run_file(), c.status) << c.what;
        if (!c.console.empty()) {
            EXPECT_EQ(console.str(), c.console) << c.what;
        }
        if (c.status == code_status(7003)) {
            // Every other file of the block was opened before the stop.
            EXPECT_TRUE(io::is_open(30)) << c.what;
            EXPECT_TRUE(io::is_open(64)) << c.what;
        }
        // A stop can leave channels open, and the next row has to open the same numbers on new
        // files.
        io::close_all();
    }
}

TEST_F(FileTest, ResultsFilesStartEmptyAtEveryCall) {
    // Both are eight characters long, the first with two blanks, so that the name added below
    // starts in column 9.
    for (const char* keyword : {"OUTRES  ", "OUTBNRES"}) {
        // As no record is written afterwards, any old byte that survived the open would show in
        // the file size.
        write_file("res.out", std::string(2016, 'x'));  // the previous call's results
        write_file("w0.txt", crlf_text({"OUTFIL  list.out", std::string(keyword) + "res.out", "ENDFIL"}));
        ASSERT_EQ(run_file(), -1) << keyword << console.str();
        io::close_all();  // a call that writes no record
        EXPECT_EQ(std::filesystem::file_size("res.out"), 0u) << keyword;
    }
}

TEST_F(FileTest, SecondCallRewritesTheEchoAndResetsOverThePreviousCount) {
    write_file("w0.txt", crlf_text({"OUTFIL  list.out", "ENDFIL", "com first", "C1      first call"}));
    ASSERT_EQ(run_file(), -1);
    GETCARD(BLK1.ICTL, BLKCHR.CARDID, BLKCHR.CARDBUF);
    // The control and echo channels are closed by hand, as a second call opens both again and
    // w0.txt is rewritten in between. The listing is not closed here.
    io::close(BLK1.ICTL);
    io::close(ECHO_CHANNEL);

    // The first call left three constituents and a boundary node.
    BLK1.NQAL = 3;
    BLKBED.BCFLAG(5) = 1;
    BLKNOD.IFIXBC(5) = -1;
    BLKNOD.VDFAC(1, 3) = 0.5f;
    BLKNOD.VDFAC(1, 4) = 0.5f;
    write_file("w0.txt", crlf_text({"OUTFIL  list.out", "ENDFIL", "C2      second call"}));
    ASSERT_EQ(run_file(), -1);
    GETCARD(BLK1.ICTL, BLKCHR.CARDID, BLKCHR.CARDBUF);
    io::close_all();
    // The card of the first call is gone, so the echo file starts anew at each call and is not
    // appended to.
    EXPECT_EQ(read_file("MESSTORVEQ.DAT"), crlf_text({pad("C2      second call", 80)}));
    EXPECT_EQ(BLKBED.BCFLAG(5), 0);
    EXPECT_EQ(BLKNOD.IFIXBC(5), 0);
    // The reset value is 1, not 0, and it reaches the constituents up to NQAL = 3. The fourth lies
    // beyond the count and keeps its 0.5.
    EXPECT_EQ(BLKNOD.VDFAC(1, 3), 1.0f);
    EXPECT_EQ(BLKNOD.VDFAC(1, 4), 0.5f);
}

TEST_F(FileTest, OtherModesOnlyReset) {
    BLK1.LOUT = 3;
    BLKBED.BCFLAG(1) = 1;
    // The scratch directory has no w0.txt, so mode 1 would stop here with status 29.
    ASSERT_EQ(run_file(0), -1);  // no control file needed
    EXPECT_EQ(BLK1.LOUT, 0);
    EXPECT_EQ(BLK1.ICTL, 2);
    // IUZQK gets its number although no file is opened, so a number other than 0 does not prove
    // that the channel is open.
    EXPECT_EQ(BLKTIM.IUZQK, 30);
    EXPECT_EQ(BLKBED.BCFLAG(1), 0);
    EXPECT_FALSE(io::is_open(2));
    EXPECT_FALSE(io::is_open(ECHO_CHANNEL));
}

TEST(Stripcmt, BlanksFromTheCommentMark) {
    struct Case {
        const char* in;
        int length;
        const char* out;
    };
    const Case cases[] = {
        {"noDecay5.zqk /* remark  ", 24, "noDecay5.zqk            "},
        {"a.txt                   ", 24, "a.txt                   "},
        {"/*all                   ", 24, "                        "},
        {"x/y*z /", 7, "x/y*z /"},
        {"ab /* c", 4, "ab /* c"},  // the mark must lie within the first L characters
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        // Works on the string in place and keeps its length: the removed part becomes blanks.
        STRIPCMT(s, c.length);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

}  // namespace
