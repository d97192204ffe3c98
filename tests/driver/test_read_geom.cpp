// The driver's grid reader: both formats into `geom`, the refused names, every stop.
#include <gtest/gtest.h>

#include "driver/driver_data.hpp"
#include "driver/geom.hpp"
#include "driver/read_geom.hpp"
#include "driver_fixtures.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"

using model::GeomLayout;

namespace {

// Each test gets a fresh fixture and its own scratch directory, but the grid block `driver::geom`
// and the io channels outlive a test. SetUp therefore plants a node count no grid can have, and
// TearDown closes whatever a test left open.
struct ReadGeom : ::testing::Test {
    testsupport::ScratchDir dir{"readgeom"};
    std::string fault;
    void SetUp() override {
        dir.enter();
        driver::geom.NPGRD = -77;  // shows whether a read touched the block
    }
    void TearDown() override { io::close_all(); }

    // Writes a grid file whose counts may differ from the records it holds.
    void write_counts(const std::string& name, GeomLayout layout, int32_t np, int32_t ne, std::size_t extra = 0) {
        // The long layout starts with a 1000-byte text header (6 + 994) and the short one with the
        // counts themselves. `extra` zero bytes stand in for the records, so by default the file
        // ends right after the counts.
        io::ByteWriter w;
        if (layout == GeomLayout::Long) w.text("ZUMGEN" + std::string(994, ' '));
        w.i4(np).i4(ne);
        std::vector<uint8_t> b = w.bytes();
        b.resize(b.size() + extra, 0);
        drvtest::write_bytes(name, b);
    }
    // Runs a read that is expected to stop and hands back the stop as a status and message.
    // `istat` and the inner `fault` are thrown away, so only the outcome can be checked.
    testsupport::Outcome read_stops(const std::string& name) {
        return testsupport::outcome_of([&] {
            int32_t istat = 5;
            std::string fault;
            driver::read_geom(io::fixed(name, 60), istat, fault);
        });
    }
};

}  // namespace

TEST_F(ReadGeom, LongAndShortFormatGiveTheSameCoordinates) {
    // Each value here is exact in 4 bytes as well as 8, so one exact comparison serves both
    // layouts.
    const std::vector<double> x = {0.0, 1250.5, -3.25, 99999.0}, y = {10.0, -20.75, 0.5, 1e5};
    for (GeomLayout layout : {GeomLayout::Long, GeomLayout::Short}) {
        drvtest::write_bytes("grid.bin", model::encode_geom_raw(drvtest::grid(layout, x, y, 3)));
        // Starts at a value other than the expected one, so that a 0 afterwards must have been
        // stored by the call.
        int32_t istat = 9;
        driver::read_geom(io::fixed("grid.bin", 60), istat, fault);
        EXPECT_EQ(istat, 0);
        ASSERT_EQ(driver::geom.NPGRD, 4);
        // GCORD counts from 1: the first index is the node, the second is 1 for x and 2 for y.
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(driver::geom.GCORD(n, 1), x[std::size_t(n - 1)]);
            EXPECT_EQ(driver::geom.GCORD(n, 2), y[std::size_t(n - 1)]);
        }
        EXPECT_FALSE(io::is_open(driver::GRID_CHANNEL));
    }
    // Optional sections after the mesh are never read and do no harm.
    model::GeomFile f = drvtest::grid(GeomLayout::Short, x, y);
    f.has_part3 = true;
    f.lines.resize(2);
    drvtest::write_bytes("grid.bin", model::encode_geom_raw(f));
    int32_t istat = 9;
    driver::read_geom("grid.bin", istat, fault);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(driver::geom.NPGRD, 4);
}

TEST_F(ReadGeom, ShortFormatKeepsFourBytePrecision) {
    // Neither value is exact in 4 bytes: near 1.2 million floats lie 0.125 apart, so 1234567.891
    // comes back as 1234567.875.
    drvtest::write_bytes("grid.bin", model::encode_geom_raw(drvtest::grid(GeomLayout::Short, {0.1}, {1234567.891})));
    int32_t istat = 9;
    driver::read_geom("grid.bin", istat, fault);
    EXPECT_EQ(driver::geom.GCORD(1, 1), double(0.1f));
    EXPECT_EQ(driver::geom.GCORD(1, 2), double(1234567.891f));
}

TEST_F(ReadGeom, NamesThatMeanNoGridAreRefusedWithoutReading) {
    // This file must exist with two nodes, because the last name in the table is accepted and
    // really read.
    drvtest::write_bytes("gridfile_none.grd", model::encode_geom_raw(drvtest::grid(GeomLayout::Long, {1, 2}, {3, 4})));
    struct Case {
        const char* name;
        int32_t istat;
    };
    // The match ignores case and needs no word boundary: "nonexist.grd" is refused for its first
    // four letters, and in "abcdNONE.grd" the word just fits into characters 5 to 8. The name "a"
    // and the blank names are refused without containing the word at all.
    const Case cases[] = {
        {"none.grd", -1}, {"x none", -1}, {"nonexist.grd", -1},     {"NoNe", -1}, {"abcdNONE.grd", -1}, {"a", -1},
        {"", -1},         {"   ", -1},    {"gridfile_none.grd", 0},  // NONE only after the 8th character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each name, since an accepted one leaves its own node count behind.
        driver::geom.NPGRD = -77;
        int32_t istat = 9;
        driver::read_geom(io::fixed(c.name, 60), istat, fault);
        EXPECT_EQ(istat, c.istat);
        EXPECT_EQ(driver::geom.NPGRD, c.istat == 0 ? 2 : -77);
    }
}

TEST_F(ReadGeom, MissingFileStopsWith50) {
    drvtest::Console console;
    const testsupport::Outcome s = read_stops("missing.grd");
    EXPECT_EQ(s.status, 50);
    EXPECT_EQ(s.message, "50");
    // The name is printed at its full padded width of 60, so the expected line carries the
    // trailing blanks.
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{" >> Cannot find file " + io::fixed("missing.grd", 60), "", "  read_geom "}));
}

TEST_F(ReadGeom, BadCountsStopWith51) {
    struct Case {
        GeomLayout layout;
        int32_t np, ne;
    };
    // One count of zero or below is enough to stop, whichever it is. The files hold nothing after
    // the counts, so status 51 rather than the end-of-file status 24 shows that the counts are
    // checked before any record is read.
    for (const Case& c : {Case{GeomLayout::Long, 0, 5}, Case{GeomLayout::Long, 5, 0}, Case{GeomLayout::Long, -1, -1},
                          Case{GeomLayout::Short, -4, 2}}) {
        write_counts("g.bin", c.layout, c.np, c.ne);
        drvtest::Console console;
        const testsupport::Outcome s = read_stops("g.bin");
        EXPECT_EQ(s.status, 51);
        char counts[64];
        std::snprintf(counts, sizeof counts, " NP, NE %10d%10d", c.np, c.ne);
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{" >> Error Read Number of Nodes,Elements ", "", counts, "  read_geom "}));
        // A stop may leave the grid channel open; closing it lets the next case rewrite and reopen
        // the same file.
        io::close_all();
    }
}

TEST_F(ReadGeom, CountsAboveTheBlockStopWith52InEitherFormat) {
    struct Case {
        GeomLayout layout;
        int32_t np, ne;
    };
    // Each count is just one above its limit (120000 nodes, 50000 elements), first alone and then
    // both together. The limits themselves are accepted, as LargestGridIsRead shows.
    for (const Case& c : {Case{GeomLayout::Long, 120001, 10}, Case{GeomLayout::Short, 10, 50001},
                          Case{GeomLayout::Short, 120001, 50001}}) {
        write_counts("g.bin", c.layout, c.np, c.ne);
        drvtest::Console console;
        const testsupport::Outcome s = read_stops("g.bin");
        EXPECT_EQ(s.status, 52);
        char counts[64];
        std::snprintf(counts, sizeof counts, " NP, NE on Geometry File:%10d%10d", c.np, c.ne);
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{" >> Error - Need to Redimension No. of Nodes or Elements", "", counts,
                                            " NP, NE Allowed:             120000     50000",
                                            " Redimension MNDG or MELG in geom ", "  ", "  read_geom ", "  "}));
        io::close_all();
    }
}

TEST_F(ReadGeom, LargestGridIsRead) {
    model::GeomFile f;
    f.layout = GeomLayout::Long;
    f.mesh.nodes.resize(120000);
    f.mesh.widths.resize(120000);
    f.mesh.elements.resize(50000);
    // One element with three corner nodes and a material number is filled in; the other 49999 keep
    // their default values.
    f.mesh.elements[0].NOP = {1, 2, 3, 0, 0, 0, 0, 0};
    f.mesh.elements[0].IMAT = 1;
    // Marks the very last node, so the check on GCORD(120000, 1) proves that the read reached the
    // end of the block.
    f.mesh.nodes.back().x = 7.0;
    drvtest::write_bytes("big.bin", model::encode_geom_raw(f));
    int32_t istat = 9;
    driver::read_geom("big.bin", istat, fault);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(driver::geom.NPGRD, 120000);
    EXPECT_EQ(driver::geom.GCORD(120000, 1), 7.0);
}

TEST_F(ReadGeom, FileShorterThanItsCountsEndsWithEndOfFile) {
    struct Case {
        GeomLayout layout;
        std::size_t extra;
    };
    // Long: nodes cut; short: no width records (the regular layout is not recognised).
    for (const Case& c : {Case{GeomLayout::Long, 24 * 3}, Case{GeomLayout::Short, 16 * 3 + 24}}) {
        write_counts("g.bin", c.layout, 3, 1, c.extra);
        EXPECT_EQ(read_stops("g.bin").status, 24);
        io::close_all();
    }
    // Three bytes cannot hold even one 4-byte count, so here the data runs out before there is
    // anything to check.
    drvtest::write_bytes("tiny.bin", {1, 2, 3});
    EXPECT_EQ(read_stops("tiny.bin").status, 24);
}

TEST_F(ReadGeom, RefusedNameEndsTheDriverRunWithItsErrorReport) {
    // Channel 9 is the run's log and must be open before the call, which is given its number.
    io::open(9, "run.log", io::Status::Unknown, io::Form::Text);
    drvtest::Console console;
    // A refusal that read_geom only reports through `istat` ends the whole run here with status 1.
    // The report shows the name without its padding, and goes to both the console and the log.
    const testsupport::Outcome s = testsupport::outcome_of([] { driver::read_grid_file(io::fixed("NONE", 60), 9); });
    EXPECT_EQ(s.status, 1);
    const std::vector<std::string> report = {" ********** ERROR **********", " GRID FILE NAME MEANS NO GRID: NONE"};
    EXPECT_EQ(console.lines(), report);
    // The log has to be closed by the time the run ends; the test then reads it back from disk and
    // expects the same two lines, ended by CR LF.
    EXPECT_FALSE(io::is_open(9));
    EXPECT_EQ(testsupport::crlf_lines(testsupport::read_file("run.log")), report);
}
