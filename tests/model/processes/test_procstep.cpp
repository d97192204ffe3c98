// The process phases: the clock advance against the calendar, and which routine each phase
// runs for which constituents (routines of later work stop the run naming themselves; the heat
// budget shows by the day length it sets).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkmet.hpp"
#include "model/common/blktim.hpp"
#include "model/common/reset.hpp"
#include "model/processes/procstep.hpp"
#include "test_support.hpp"

namespace {

using namespace model;

void clear_constituents() {
    Blkcon& con = BLKCON;
    con.ITEMP = con.IALG = con.ICOLIF = con.ISSED = con.ISAND = 0;
    con.IPASSK.fill(0);
}

// Runs mode 0 of a step of dt hours as the main routine does (TET moved on first).
void step(float dt) {
    BLK1.DELT = dt * 3600.0f;
    BLK1.TET = BLK1.TET + BLK1.DELT / 3600.0f;
    int32_t zero = 0;
    PROCSTEP(zero);
}

TEST(Procstep, ClockFollowsTheCalendar) {
    struct Run {
        int32_t year;
        float day, hour, dt;
        int steps;
    };
    // Year ends of a common and a leap year, 29 February, a zero step, steps of 30 and 50
    // hours, a step of 400 days across a leap year, and quarter-hour steps across midnight.
    const Run runs[] = {
        {2003, 365.0f, 20.0f, 1.0f, 10}, {2004, 366.0f, 21.0f, 2.0f, 5},   {2004, 59.0f, 12.0f, 6.0f, 8},
        {2000, 365.0f, 0.0f, 12.0f, 6},  {2005, 100.0f, 7.5f, 0.0f, 3},    {2003, 364.0f, 18.0f, 30.0f, 4},
        {2004, 365.0f, 1.0f, 50.0f, 3},  {2003, 200.0f, 5.0f, 9600.0f, 2}, {2004, 1.0f, 23.0f, 0.25f, 12},
    };
    clear_constituents();
    std::string lines;
    for (const Run& r : runs) {
        BLKTIM.IYR = r.year;
        BLKTIM.DAYOFY = r.day;
        BLKTIM.HOUR = BLK1.TET = r.hour;
        for (int s = 0; s < r.steps; ++s) {
            char buf[200];
            const int32_t y0 = BLKTIM.IYR;
            const float d0 = BLKTIM.DAYOFY, h0 = BLKTIM.HOUR;
            step(r.dt);
            std::snprintf(buf, sizeof buf, "%d %.9g %.9g %.9g %d %.9g %.9g %.9g\n", y0, d0, h0, r.dt, BLKTIM.IYR,
                          BLKTIM.DAYOFY, BLKTIM.HOUR, BLK1.TET);
            lines += buf;
        }
    }
    testsupport::ScratchDir dir("procstep_clock");
    const auto r = testsupport::run_program(
        VORDELMAX_PYTHON, {std::string(VORDELMAX_SOURCE_DIR) + "/tests/model/processes/calendar_check.py"}, dir.path(),
        lines);
    EXPECT_EQ(r.out, "OK\n") << r.err << lines;
}

TEST(Procstep, EachPhaseRunsItsRoutines) {
    constexpr int32_t NONE = -99;
    struct Case {
        const char* name;
        int32_t mode;
        int32_t temp;  // PASS value of a temperature constituent; NONE without one
        bool algae, colif, ssed, sand;
        int32_t iter;
        float delt;
        const char* routine;  // the first routine met, "" when none runs
        const char* input;
    };
    const Case cases[] = {
        {"solved temperature", 0, 1, false, false, false, false, 1, 3600.0f, "RADIAT", ""},
        {"temperature not solved", 0, 0, false, false, false, false, 1, 3600.0f, "", ""},
        {"algae", 0, NONE, true, false, false, false, 1, 3600.0f, "RADIAT", ""},
        {"coliforms", 0, NONE, false, true, false, false, 1, 3600.0f, "RADIAT", ""},
        {"cohesive sediment, step start", 0, NONE, false, false, true, false, 1, 3600.0f, "", ""},
        {"sand, step start", 0, NONE, false, false, false, true, 1, 3600.0f, "", ""},
        {"sand, later iteration of a transient step", 1, NONE, false, false, false, true, 2, 3600.0f, "", ""},
        {"cohesive sediment, iteration", 1, NONE, false, false, true, false, 1, 0.0f, "", ""},
        {"cohesive sediment, step end", 2, NONE, false, false, true, false, 1, 0.0f, "", ""},
        {"solved temperature, step end", 2, 1, false, false, false, false, 1, 0.0f, "", ""},
        {"another mode", 3, 1, true, true, true, true, 1, 0.0f, "", ""},
    };
    // The heat budget reads its met data from a time series that ends at once; the sediment
    // routines run over no nodes and write their bed tables to a listing of their own.
    testsupport::ScratchDir dir("procstep_phases");
    dir.enter();
    testsupport::write_file(dir.path() / "series.zqk", "ENDDATA\r\n");
    constexpr int32_t LISTING = 61;
    BLK1.NP = BLK1.NPSURF = BLK1.NE = 0;
    BLK1.NPRTF = 1;
    for (const Case& c : cases) {
        clear_constituents();
        reset_heat_budget();
        BLK1.NMAT = 0;
        BLKTIM.METMODE = 0;
        BLKTIM.IUZQK = 30;
        io::open(30, "series.zqk", io::Status::Old);
        io::open(LISTING, "phases.out");
        BLKTIM.DAYLEN = -1.0f;
        Blkcon& con = BLKCON;
        if (c.temp != NONE) {
            con.ITEMP = 1;
            con.IPASSK(1) = c.temp;
        }
        con.IALG = c.algae ? 2 : 0;
        con.ICOLIF = c.colif ? 3 : 0;
        con.ISSED = c.ssed ? 4 : 0;
        con.ISAND = c.sand ? 5 : 0;
        BLK1.ITER = c.iter;
        BLK1.DELT = c.delt;
        BLK1.LOUT = LISTING;
        BLKTIM.IYR = 2003;
        BLKTIM.DAYOFY = 1.0f;
        BLKTIM.HOUR = BLK1.TET = 1.0f;
        std::ostringstream console;
        io::set_console(nullptr, &console);
        int32_t mode = c.mode;
        const int status = testsupport::outcome_of([&] { PROCSTEP(mode); }).status;
        io::set_console(nullptr, nullptr);
        io::close_all();
        const std::string routine = c.routine;
        const bool heat_budget = routine == "RADIAT";
        EXPECT_EQ(BLKTIM.DAYLEN != -1.0f, heat_budget) << c.name;
        if (routine.empty() || heat_budget) {
            EXPECT_EQ(status, -1) << c.name << ": " << console.str();
        } else {
            EXPECT_EQ(status, 1) << c.name;
            EXPECT_EQ(console.str(), " ERROR -- " + std::string(c.input) + " needs " + routine +
                                         ", which is not built in this version\n STOP in " + routine + "\n")
                << c.name;
        }
        // The clock moved on exactly in mode 0.
        EXPECT_EQ(BLKTIM.HOUR, c.mode == 0 ? 1.0f + c.delt / 3600.0f : 1.0f) << c.name;
    }
    BLK1.LOUT = 0;
}

}  // namespace
