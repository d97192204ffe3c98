// Cards and geometry files as a hostile but realistic user writes them, run in-process: a
// negative convergence tolerance, days and steps whose times are not numbers, the re-use of a
// step that saved nothing, geometry records shorter than their groups or with negative counts,
// and cards whose fields are separated by tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/common/blksav.hpp"
#include "model/runs/model_run_fixture.hpp"
#include "model/solver/storedfactor.hpp"

namespace {

using namespace modelrun;
namespace fs = std::filesystem;

class HostileCards : public ModelRunTest {
protected:
    void SetUp() override {
        ModelRunTest::SetUp();
        write_grid(quad_basin(2, 2, 10.0, 10.0));
    }
    static ControlDeck deck() {
        ControlDeck d;
        d.ic = {0.5};
        d.steps = {1.0, 1.0};
        return d;
    }
    static std::vector<std::string>::iterator line(std::vector<std::string>& c, const std::string& prefix) {
        return std::find_if(c.begin(), c.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    fs::path at(const std::string& f) const { return dir.path() / f; }
    std::string bytes(const std::string& f) const { return testsupport::read_file(at(f)); }
};

// Cards inserted in front of the first step's "ENDSTEP".
void first_step_cards(std::vector<std::string>& c, const std::vector<std::string>& cards) {
    c.insert(std::find(c.begin(), c.end(), "ENDSTEP"), cards.begin(), cards.end());
}

// The groups of a long-format raw file (header, counts, mesh) as framed records.
std::string framed(const std::vector<std::string>& groups) {
    std::string out;
    for (const std::string& g : groups) {
        const int32_t n = int32_t(g.size());
        char count[4];
        std::memcpy(count, &n, 4);
        out.append(count, 4).append(g).append(count, 4);
    }
    return out;
}

// The raw long-format file with its node and element counts replaced.
std::string with_counts(std::string raw, int32_t np, int32_t ne) {
    std::memcpy(raw.data() + 1000, &np, 4);
    std::memcpy(raw.data() + 1004, &ne, 4);
    return raw;
}

// Each refused where it is read, naming its card, line or file, with a failure status; no
// input file changes by a byte.
TEST_F(HostileCards, NonFiniteTimesNegativeTolerancesUnsavedStepsAndShortRecordsAreRefused) {
    const std::string raw_grid = bytes("grid.bin");
    ASSERT_GT(raw_grid.size(), 1008u);
    const std::string header = raw_grid.substr(0, 1000), counts = raw_grid.substr(1000, 8),
                      mesh = raw_grid.substr(1008);
    struct Case {
        const char* name;
        float conv;                                // the tracer's convergence tolerance
        std::vector<double> steps;                 // the DT cards' hours
        void (*cards)(std::vector<std::string>&);  // damage of the control deck (nullptr: none)
        std::string grid;                          // the geometry file ("": the raw grid)
        bool framed_grid;                          // read as framed records ("INGEO")
        int status;
        std::string message;       // the stop's message
        std::string console_tail;  // the end of the console output
        std::string listing_part;  // a part of the listing ("" when not checked)
    };
    const std::string incon = "\n Conv   -1.\n \"CONV\" value of constituent 1 is negative in ZQK\n";
    const std::string geometry_error = " OUT OF RANGE:          -3\n STOP in GETGEOMS\n";
    const Case cases[] = {
        {"CONV -1",
         -1.0f,
         {1.0, 1.0},
         nullptr,
         "",
         false,
         1,
         " Subroutine INCON ",
         incon,
         "\r\n Conv   -1.\r\n \"CONV\" value of constituent 1 is negative in ZQK\r\n"},
        {"C0 day 1.0E+38",
         1e-4f,
         {1.0, 1.0},
         [](std::vector<std::string>& c) {
             *line(c, "C0") = card("C0", {"2003", "1.0E+38", "0."});
         },
         "",
         false,
         64,
         "I/O ERROR 64: VALUE OUT OF RANGE OF ITS VARIABLE: 1.0E+38, C0 CARD",
         "",
         ""},
        // The day alone gives a time; the hour on top of it does not.
        {"C0 day 1.E37, hour 3.E38",
         1e-4f,
         {1.0, 1.0},
         [](std::vector<std::string>& c) {
             *line(c, "C0") = card("C0", {"2003", "1.E37", "3.E38"});
         },
         "",
         false,
         64,
         "I/O ERROR 64: VALUE OUT OF RANGE OF ITS VARIABLE: 3.E38, C0 CARD",
         "",
         ""},
        {"DT 1.0E+35",
         1e-4f,
         {1.0, 1.0},
         [](std::vector<std::string>& c) { *line(c, "DT") = card("DT", {"1.0E+35"}); },
         "",
         false,
         64,
         "I/O ERROR 64: VALUE OUT OF RANGE OF ITS VARIABLE: 1.0E+35, DT CARD",
         "",
         ""},
        {"SV 0, RS 5 on step 1",
         1e-4f,
         {0.0},
         [](std::vector<std::string>& c) {
             first_step_cards(c, {card("SV", {"0"}), card("RS", {"5"})});
         },
         "",
         false,
         testsupport::code_status(7604),
         "7604",
         " STOP in FILCON - IRESL not defined\n",
         " ****ERROR*****\r\n ISAV = 0  AND IRESL =    5\r\n IRESL MUST DEFINE A PREVIOUSLY SAVED SOLUTION\r\n"
         " EXECUTION TERMINATED\r\n"},
        {"framed header record of 16 bytes",
         1e-4f,
         {1.0, 1.0},
         nullptr,
         framed({header.substr(0, 16), counts, mesh}),
         true,
         24,
         "I/O ERROR 24: END OF FILE DURING READ",
         "",
         ""},
        {"raw node count -3",
         1e-4f,
         {1.0, 1.0},
         nullptr,
         with_counts(raw_grid, -3, 4),
         false,
         1,
         "",
         " ERROR -- GEOMETRY FILE: NODE COUNT" + geometry_error,
         ""},
        {"framed element count -3",
         1e-4f,
         {1.0, 1.0},
         nullptr,
         framed({header, with_counts(raw_grid, 21, -3).substr(1000, 8), mesh}),
         true,
         1,
         "",
         " ERROR -- GEOMETRY FILE: ELEMENT COUNT" + geometry_error,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::write_file(at("grid.bin"), c.grid.empty() ? raw_grid : c.grid);
        ConstituentFile f = conservative_tracer();
        f.conv = c.conv;
        ControlDeck d = deck();
        d.steps = c.steps;
        std::vector<std::string> deck_lines = control_lines(d);
        if (c.framed_grid) *line(deck_lines, "INBNGEO") = "INGEO   grid.bin";
        if (c.cards) c.cards(deck_lines);
        write_files(constituent_lines(f), deck_lines);
        const char* inputs[] = {"w0.txt", "wq.zqk", "grid.bin"};
        std::vector<std::string> before;
        for (const char* in : inputs) before.push_back(bytes(in));
        // As in a fresh process: no step saved a solution and the solver holds none.
        model::BLKSAV.ISVSTP.fill(0);
        model::STORED_FACTOR.forget();
        fs::remove(at("w0.brs"));
        console.str("");
        const Outcome o = run();
        EXPECT_TRUE(o.stopped);
        EXPECT_EQ(o.status, c.status);
        if (c.status == 24) {
            EXPECT_TRUE(o.message.starts_with(c.message) && o.message.ends_with(", FILE \"grid.bin\"")) << o.message;
        } else {
            EXPECT_EQ(o.message, c.message);
        }
        EXPECT_TRUE(console.str().ends_with(c.console_tail)) << console.str();
        if (!c.listing_part.empty()) {
            const std::string listing = bytes("wq.out");
            EXPECT_NE(listing.find(c.listing_part), std::string::npos) << listing;
        }
        for (std::size_t i = 0; i < std::size(inputs); ++i) EXPECT_EQ(bytes(inputs[i]), before[i]) << inputs[i];
        if (fs::exists(at("w0.brs"))) {
            for (const Record& r : results()) EXPECT_TRUE(std::isfinite(r.time));
        }
    }
}

// What stays accepted beside those refusals: a tolerance of 0 (the iterations run to the deck's
// limit), the re-use of a step that saved its solution, and the framed grid whose records are
// as long as their groups.
TEST_F(HostileCards, ZeroToleranceReuseOfASavedStepAndFramedGridStillRun) {
    ConstituentFile exact = conservative_tracer();
    exact.conv = 0.0f;
    const std::vector<Record> r = run_ok(exact, deck());
    ASSERT_EQ(r.size(), 2u);
    for (float v : r[1].values[0]) EXPECT_NEAR(v, 0.5f, 1e-6f);

    ControlDeck steady = deck();
    steady.steps = {0.0, 0.0};
    std::vector<std::string> c = control_lines(steady);
    // Saved in memory (a save with IRESL 0 would go to a buffer file, which the solver does not
    // write).
    first_step_cards(c, {card("SV", {"1"}), card("RS", {"1"})});
    const auto second = std::find(std::find(c.begin(), c.end(), "ENDSTEP") + 1, c.end(), "ENDSTEP");
    c.insert(second, {card("SV", {"0"}), card("RS", {"1"})});
    write_files(constituent_lines(conservative_tracer()), c);
    const Outcome o = run();
    EXPECT_FALSE(o.stopped) << o.message << "\n" << console.str();
    EXPECT_EQ(results().size(), 2u);

    const std::string raw_grid = bytes("grid.bin");
    testsupport::write_file(at("grid.bin"),
                            framed({raw_grid.substr(0, 1000), raw_grid.substr(1000, 8), raw_grid.substr(1008)}));
    std::vector<std::string> f = control_lines(deck());
    *line(f, "INBNGEO") = "INGEO   grid.bin";
    write_files(constituent_lines(conservative_tracer()), f);
    const Outcome g = run();
    EXPECT_FALSE(g.stopped) << g.message << "\n" << console.str();
    EXPECT_EQ(results().size(), 2u);
}

// A tab in a card moves on to the next 8-column field, as an editor shows it: an IC card and DT
// cards written with tabs give the run of the same cards written with blanks, byte for byte,
// and the echo file keeps the cards as they stand in the file, tabs included.
TEST_F(HostileCards, TabsInCardsReadAsTheFieldsTheyShow) {
    const auto run_with = [&](const std::string& ic, const std::string& dt) {
        std::vector<std::string> c = control_lines(deck());
        *line(c, "IC") = ic;
        for (std::string& l : c)
            if (l.rfind("DT", 0) == 0) l = dt;
        write_files(constituent_lines(conservative_tracer()), c);
        const Outcome o = run();
        EXPECT_FALSE(o.stopped) << o.message << "\n" << console.str();
        // The listing without the digits of its timing lines.
        std::vector<std::string> listing = testsupport::crlf_lines(bytes("wq.out"));
        for (std::string& l : listing)
            if (l.find("TIME IN") != std::string::npos)
                std::replace_if(
                    l.begin(), l.end(), [](char ch) { return ch >= '0' && ch <= '9'; }, '#');
        return std::vector<std::string>{bytes("w0.brs"), testsupport::crlf_text(listing), bytes("MESSTORVEQ.DAT")};
    };
    const std::vector<std::string> tabs = run_with("IC\t0\t0.3", "DT\t1.");
    const std::vector<std::string> blanks = run_with(card("IC", {"0", "0.3"}), card("DT", {"1."}));
    EXPECT_TRUE(tabs[0] == blanks[0]);
    EXPECT_EQ(tabs[1], blanks[1]);

    const std::vector<Record> r = results();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].time, 1.0f);
    EXPECT_EQ(r[1].time, 2.0f);
    for (const Record& rec : r)
        for (float v : rec.values[0]) EXPECT_NEAR(v, 0.3f, 1e-6f);

    const std::string dt_as_read = "DT\t1." + std::string(75, ' ') + "\r\n";
    EXPECT_NE(tabs[2].find("\n" + dt_as_read), std::string::npos) << tabs[2];
    EXPECT_EQ(blanks[2].find('\t'), std::string::npos);
}

}  // namespace
