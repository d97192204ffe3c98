// Decks whose files collide or hold no mesh, run in-process: two outputs in one file, the
// element-order cache named as an input or an output, and a file-control block without a
// geometry file. Each run must stop with its message naming the keyword or file and a failure
// status, leave every input as it was and, where the block itself is refused, empty no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/runs/model_run_fixture.hpp"

namespace {

using namespace modelrun;
namespace fs = std::filesystem;

class HostileFiles : public ModelRunTest {
protected:
    fs::path at(const std::string& f) const { return dir.path() / f; }
    std::string bytes(const std::string& f) const { return testsupport::read_file(at(f)); }

    // Every regular file of the scratch directory (a link read as its target) with its bytes.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
            if (e.is_regular_file()) files[e.path().filename().string()] = bytes(e.path().filename().string());
        return files;
    }

    // The test deck with its file-control block replaced by `block`, `cards` in front of the
    // first DF card (where the optional run-control cards stand) and `geometry` in front of
    // "ENDGEO".
    static std::vector<std::string> deck(const std::vector<std::string>& block, const std::vector<std::string>& cards,
                                         const std::vector<std::string>& geometry) {
        ControlDeck d;
        d.ic = {0.5};
        d.steps = {1.0};
        std::vector<std::string> c = control_lines(d);
        c.erase(c.begin(), std::find(c.begin(), c.end(), "ENDFIL"));
        c.insert(c.begin(), block.begin(), block.end());
        const auto df = std::find_if(c.begin(), c.end(), [](const std::string& l) { return l.rfind("DF", 0) == 0; });
        c.insert(df, cards.begin(), cards.end());
        c.insert(std::find(c.begin(), c.end(), "ENDGEO"), geometry.begin(), geometry.end());
        return c;
    }
};

const std::vector<std::string> BASE = {"ZQKFIL  wq.zqk", "OUTFIL  wq.out", "INBNGEO grid.bin", "OUTBNRESw0.brs"};

std::vector<std::string> plus(std::vector<std::string> block, const std::vector<std::string>& lines) {
    block.insert(block.end(), lines.begin(), lines.end());
    return block;
}

// The block with the line of `keyword` (8 characters) replaced by `line`.
std::vector<std::string> replaced(const std::string& keyword, const std::string& line) {
    std::vector<std::string> block = BASE;
    for (std::string& l : block)
        if (l.rfind(keyword, 0) == 0) l = line;
    return block;
}

// Each deck is refused with its message on the console (and on the listing once that is
// open) and status 1; no input changes by a byte. Outputs over each other are refused before
// any file of the block is opened, so no earlier output is emptied and no file is made.
TEST_F(HostileFiles, CollidingFilesAndAMissingMeshAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> block;
        std::vector<std::string> cards;     // optional run-control cards
        std::vector<std::string> geometry;  // geometry cards
        const char* routine;
        std::string message;  // after " ERROR -- "
    };
    const std::string cache = "OPTM_TMP (ORDER CACHE OF THE IOP CARD)";
    // The four elements of the basin, each with material 0.
    std::vector<std::string> inactive;
    for (int e = 1; e <= 4; ++e) inactive.push_back(card("EL") + "   " + std::to_string(e) + "   1   2   3   0");
    const Case cases[] = {
        {"results file is the listing",
         replaced("OUTBNRES", "OUTBNRESwq.out"),
         {},
         {},
         "FILE",
         "OUTPUT FILES wq.out (OUTFIL) AND wq.out (OUTBNRES) ARE ONE FILE"},
        {"restart file is the results file",
         plus(BASE, {"OUTBNRST./w0.brs"}),
         {},
         {},
         "FILE",
         "OUTPUT FILES w0.brs (OUTBNRES) AND ./w0.brs (OUTBNRST) ARE ONE FILE"},
        {"selected-node file is the listing through a link",
         plus(BASE, {"OUTSPL  listing.lnk"}),
         {},
         {},
         "FILE",
         "OUTPUT FILES wq.out (OUTFIL) AND listing.lnk (OUTSPL) ARE ONE FILE"},
        {"heat-budget file is the results file",
         plus(BASE, {"METOUT  sub/../w0.brs"}),
         {},
         {},
         "FILE",
         "OUTPUT FILES w0.brs (OUTBNRES) AND sub/../w0.brs (METOUT) ARE ONE FILE"},
        {"results file is the echo file",
         replaced("OUTBNRES", "OUTBNRESMESSTORVEQ.DAT"),
         {},
         {},
         "FILE",
         "OUTPUT FILES MESSTORVEQ.DAT (OUTBNRES) AND MESSTORVEQ.DAT (ECHO FILE) ARE ONE FILE"},
        {"geometry file is the order cache",
         replaced("INBNGEO", "INBNGEO OPTM_TMP"),
         {card("IOP", {"1."})},
         {},
         "INPUT",
         "OUTPUT FILE " + cache + " WOULD REPLACE THE INPUT FILE OPTM_TMP (INBNGEO)"},
        {"constituent file is the cache that is read back",
         replaced("ZQKFIL", "ZQKFIL  ./OPTM_TMP"),
         {card("IOP", {"-1."})},
         {},
         "INPUT",
         "OUTPUT FILE " + cache + " WOULD REPLACE THE INPUT FILE ./OPTM_TMP (ZQKFIL)"},
        {"results file is the order cache",
         replaced("OUTBNRES", "OUTBNRESOPTM_TMP"),
         {card("IOP", {"2."})},
         {},
         "INPUT",
         "OUTPUT FILES OPTM_TMP (OUTBNRES) AND " + cache + " ARE ONE FILE"},
        {"no geometry file",
         {BASE[0], BASE[1], BASE[3]},
         {},
         {},
         "GETGEO",
         "NO MESH READ: NO GEOMETRY FILE (INBNGEO) NAMED AND NO ACTIVE ELEMENT ON AN EL CARD"},
        {"no geometry file, element cards of no material",
         {BASE[0], BASE[1], BASE[3]},
         {},
         inactive,
         "GETGEO",
         "NO MESH READ: NO GEOMETRY FILE (INBNGEO) NAMED AND NO ACTIVE ELEMENT ON AN EL CARD"},
        {"element cards take out every element of the file",
         BASE,
         {},
         inactive,
         "GETGEO",
         "NO MESH READ: THE EL CARDS LEAVE NO ACTIVE ELEMENT OF THE GEOMETRY FILE (INBNGEO)"},
    };
    write_grid(quad_basin(2, 2, 10.0, 10.0));
    fs::create_directory(at("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_files(constituent_lines(conservative_tracer()), deck(c.block, c.cards, c.geometry));
        // The inputs named OPTM_TMP: copies of the geometry and the constituent file.
        fs::remove(at("OPTM_TMP"));
        if (c.block[2] == "INBNGEO OPTM_TMP") fs::copy_file(at("grid.bin"), at("OPTM_TMP"));
        if (c.block[0] == "ZQKFIL  ./OPTM_TMP") fs::copy_file(at("wq.zqk"), at("OPTM_TMP"));
        // Outputs of an earlier run.
        testsupport::write_file(at("wq.out"), "earlier listing\r\n");
        testsupport::write_file(at("w0.brs"), "earlier results");
        testsupport::write_file(at("MESSTORVEQ.DAT"), "earlier echo\r\n");
        fs::remove(at("listing.lnk"));
        fs::create_symlink("wq.out", at("listing.lnk"));
        const std::map<std::string, std::string> before = snapshot();
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, 1);
        const std::string error = " ERROR -- " + c.message;
        const std::string tail = error + "\n STOP in " + c.routine + "\n";
        const std::string out = console.str();
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), tail.size())), tail);
        // The inputs (a cache that is an output of the block is made by the run).
        for (const char* f : {"w0.txt", "wq.zqk", "grid.bin", "OPTM_TMP"})
            if (before.count(f) != 0) {
                EXPECT_EQ(bytes(f), before.at(f)) << f;
            }
        if (std::string(c.routine) == "FILE") {
            EXPECT_EQ(out, tail);
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_NE(bytes("wq.out").find(error + "\r\n STOP in " + c.routine + "\r\n"), std::string::npos);
        }
    }
}

// What the refusals must leave alone: outputs of one channel (the heat-budget and the mass
// output) in one file, two outputs sent to a device, the order cache under its own name, and
// a mesh given by element and node cards without a geometry file.
TEST_F(HostileFiles, DecksThatShareNoFileAndMeshesFromCardsRun) {
    // One 8-node quadrilateral 10 m by 10 m, counterclockwise from (0, 0), the bed at -2.
    const double xy[8][2] = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
    std::vector<std::string> mesh_cards = {card("EL") + "   1   1   2   3   4   5   6   7   8   1      0."};
    for (int n = 1; n <= 8; ++n)
        mesh_cards.push_back(card("ND", {std::to_string(n), field(xy[n - 1][0]), field(xy[n - 1][1]), "-2."}));
    struct Case {
        const char* name;
        std::vector<std::string> block;
        std::vector<std::string> cards;  // optional run-control cards
        std::vector<std::string> geometry;
        int32_t np;
    };
    const Case cases[] = {
        {"heat-budget and mass output in one file", plus(BASE, {"METOUT  both.out", "OUTMASS ./both.out"}), {}, {}, 21},
        {"two outputs on a device", plus(BASE, {"OUTSPL  /dev/null", "METOUT  /dev/null"}), {}, {}, 21},
        {"order cache under its own name", BASE, {card("IOP", {"1."})}, {}, 21},
        {"mesh from cards", {BASE[0], BASE[1], BASE[3]}, {}, mesh_cards, 8},
    };
    write_grid(quad_basin(2, 2, 10.0, 10.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_files(constituent_lines(conservative_tracer()), deck(c.block, c.cards, c.geometry));
        const std::string grid = bytes("grid.bin");
        const Outcome o = run();
        ASSERT_FALSE(o.stopped) << o.status << " " << o.message << "\n" << console.str();
        const std::vector<Record> r = results();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.back().np, c.np);
        EXPECT_EQ(bytes("grid.bin"), grid);
    }
    // The order cache holds its record: the element count, the option and the order.
    EXPECT_EQ(fs::file_size(at("OPTM_TMP")), 8u + 4u * (2u + 4u));
}

}  // namespace
