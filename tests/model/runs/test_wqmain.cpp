// The main routine's step and pass rules with a scripted solver in place of FRONT/RESOL:
// solver choice, convergence count, clipping, rates, under-relaxation, predictor, junction
// averaging and the results-step rule.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

#include "driver/modelinput.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/control/wqmain.hpp"
#include "model/runs/reference_run.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/storedfactor.hpp"
#include "test_support.hpp"

namespace {

using namespace model;
using wqmain_steps::Solver;

// Nodes 1..4; node 3 is held (no equation). Equations: node 1 -> 1, node 2 -> 2, node 4 -> 3.
constexpr int NP = 4;
const int NBC[NP + 1] = {0, 1, 2, 0, 3};

struct Script {
    // corrections[iteration - 1][member - 1][equation - 1]; the last row repeats.
    std::vector<std::vector<std::vector<float>>> corrections;
    std::vector<Solver> calls;
    std::vector<int32_t> iters;
    std::vector<std::vector<float>> conc_seen;  // CONC(1, 1..NP) at each call
    bool loads_restored = true;
    bool masses_cleared = true;
};
Script* g_script = nullptr;

void scripted_solver(Solver which) {
    Script& s = *g_script;
    s.calls.push_back(which);
    s.iters.push_back(BLK1.ITER);
    std::vector<float> c;
    for (int n = 1; n <= NP; ++n) c.push_back(BLKNOD.CONC(1, n));
    s.conc_seen.push_back(c);
    for (int j = 1; j <= BLKCON.NQG; ++j) {
        const int m = std::abs(BLKCON.IQLST(BLKCON.NPS, j));
        for (int i = 1; i <= NP; ++i) s.loads_restored = s.loads_restored && BLKSOL.R1(i, j) == BLKSOL.R1SAVE(i, m);
        for (int e = 1; e <= BLK1.NE; ++e) s.masses_cleared = s.masses_cleared && BLKLOD.EMASS(e, m) == 0.0;
    }
    const auto& row = s.corrections[std::min(s.calls.size(), s.corrections.size()) - 1];
    for (int j = 1; j <= BLKCON.NQG; ++j)
        for (int e = 1; e <= 3; ++e) BLKSOL.R1(e, j) = row[std::size_t(j - 1)][std::size_t(e - 1)];
    // Leave masses behind so that the next iteration has to clear them again.
    for (int e = 1; e <= BLK1.NE; ++e) BLKLOD.EMASS(e, 1) = 5.0;
}

class WqmainStepTest : public ::testing::Test {
protected:
    Script script;
    void SetUp() override {
        g_script = &script;
        BLK1.NP = NP;
        BLK1.NE = 2;
        BLK1.NQAL = 2;
        BLK1.NSZF = 3;
        BLK1.ICYC = 5;
        BLK1.NITN = 3;
        BLK1.DELT = 0.0f;
        BLKTIM.ALPHA = 2.0f;
        BLKTIM.TRANS = 0.0f;
        BLKTIM.IDIFF = 0;
        BLKCON.ITEMP = 0;
        BLKCON.NPASS = 1;
        BLKCON.NQGL(1) = 2;
        BLKCON.IQLST(1, 1) = 2;   // member 1 is constituent 2
        BLKCON.IQLST(1, 2) = -1;  // member 2 is constituent 1 (rate flag kept in the sign)
        BLKSAV.CONV(1) = 0.001f;
        BLKSAV.CONV(2) = 0.001f;
        BLKSAV.ISAV(1) = -1;
        BLKSAV.ISAVA(1) = 1;
        BLKSAV.IRESL(1) = 0;
        for (int n = 1; n <= NP; ++n) {
            BLKNOD.NBC(n) = NBC[n];
            for (int k = 1; k <= 2; ++k) {
                BLKNOD.CONC(k, n) = 1.0f;
                BLKNOD.VOLD(k, n) = 1.0f;
                BLKNOD.VDOT(k, n) = 0.0f;
                BLKNOD.VDOTO(k, n) = 0.0f;
                BLKSOL.R1SAVE(n, k) = float(10 * k + n);
            }
        }
    }
    void TearDown() override { g_script = nullptr; }
    // Same correction c for every member and equation, at every iteration.
    void constant(float c) { script.corrections = {{{c, c, c}, {c, c, c}}}; }
};

TEST_F(WqmainStepTest, SolverSequenceOfAPass) {
    struct Case {
        const char* name;
        int32_t isava, iresl, nitn;
        std::vector<std::vector<std::vector<float>>> corr;
        std::vector<Solver> calls;
        int32_t iresl_after;
    };
    const std::vector<std::vector<float>> big = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    const std::vector<std::vector<float>> none = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.001f, 0.0f}};
    const std::vector<Case> cases = {
        {"no convergence", 1, 0, 3, {big}, {Solver::Front1, Solver::Resol2, Solver::Resol2}, 5},
        {"converged at 2", 1, 0, 3, {big, none}, {Solver::Front1, Solver::Resol2}, 5},
        {"converged at 1", 1, 0, 3, {none}, {Solver::Front1}, 5},
        {"discarded factors", 1, -1, 3, {big}, {Solver::Front1, Solver::Front3, Solver::Front3}, -1},
        {"re-use of a saved step", 0, 2, 3, {big}, {Solver::Resol2, Solver::Resol2, Solver::Resol2}, 2},
        {"no iterations asked", 1, 0, 0, {big}, {Solver::Front1}, 5},
    };
    for (const Case& c : cases) {
        SetUp();
        BLKSAV.ISAVA(1) = c.isava;
        BLKSAV.IRESL(1) = c.iresl;
        BLK1.NITN = c.nitn;
        script.corrections = c.corr;
        wqmain_steps::run_pass(1, scripted_solver);
        EXPECT_EQ(script.calls, c.calls) << c.name;
        EXPECT_EQ(BLKSAV.IRESL(1), c.iresl_after) << c.name;
        std::vector<int32_t> iters;
        for (std::size_t i = 1; i <= c.calls.size(); ++i) iters.push_back(int32_t(i));
        EXPECT_EQ(script.iters, iters) << c.name;
        EXPECT_TRUE(script.loads_restored) << c.name;
        EXPECT_TRUE(script.masses_cleared) << c.name;
        EXPECT_EQ(BLK1.NITNC, c.nitn);
        EXPECT_EQ(BLKCON.NQG, 2);
        script = Script{};
    }
}

TEST_F(WqmainStepTest, FirstValueThatIsNotANumberStopsTheRun) {
    // Members 2 and 1 (in that order). Not finite: constituent 1 at node 3 (held, no equation)
    // and constituent 2 at node 3 and 4: the first in node order, the members in pass order at
    // a node, is constituent 2 at node 3. Finite values everywhere let the pass go on.
    BLKCHR.CNAME(1) = "    ARB ";
    BLKCHR.CNAME(2) = "     DO ";
    BLK1.LOUT = 0;
    std::istringstream in;
    std::ostringstream out;
    io::set_console(&in, &out);
    wqmain_steps::check_finite(1);
    EXPECT_EQ(out.str(), "");
    struct Case {
        std::vector<std::array<int, 2>> bad;  // constituent, node
        float value;
        const char* message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{{{1, 3}, {2, 3}, {2, 4}}, nan, " ERROR -- DO AT NODE 3 IS NOT A NUMBER AFTER STEP 5\n"},
                          Case{{{2, 4}, {1, 3}}, -inf, " ERROR -- ARB AT NODE 3 IS NOT A NUMBER AFTER STEP 5\n"},
                          Case{{{1, 1}}, inf, " ERROR -- ARB AT NODE 1 IS NOT A NUMBER AFTER STEP 5\n"},
                          Case{{{2, 4}}, nan, " ERROR -- DO AT NODE 4 IS NOT A NUMBER AFTER STEP 5\n"}}) {
        SetUp();
        for (const auto& [k, n] : c.bad) BLKNOD.CONC(k, n) = c.value;
        out.str("");
        const testsupport::Outcome o = testsupport::outcome_of([] { wqmain_steps::check_finite(1); });
        EXPECT_TRUE(o.stopped) << c.message;
        EXPECT_EQ(o.status, 1) << c.message;
        EXPECT_EQ(out.str(), std::string(c.message) + " STOP in WQMAIN\n");
    }
    // A constituent outside the pass is not checked.
    SetUp();
    BLKCON.NQGL(1) = 1;
    BLKNOD.CONC(1, 2) = nan;
    EXPECT_FALSE(testsupport::outcome_of([] { wqmain_steps::check_finite(1); }).stopped);
    io::set_console(nullptr, nullptr);
}

// On a large mesh the value reported is the first in node order, whether the first value
// that is not finite is of a constituent outside the pass (below the highest member) or not.
TEST_F(WqmainStepTest, FirstValueThatIsNotANumberOfALargeMeshIsTheFirstInNodeOrder) {
    constexpr int32_t np = 30000;
    BLK1.NP = np;
    BLKCHR.CNAME(1) = "    ARB ";
    BLKCHR.CNAME(2) = "     DO ";
    BLK1.LOUT = 0;
    std::istringstream in;
    std::ostringstream out;
    io::set_console(&in, &out);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t members;                      // NQGL(1): 2, or 1 for constituent 2 alone
        std::vector<std::array<int, 2>> bad;  // constituent, node
        const char* message;                  // nullptr: no stop
    };
    for (const Case& c : {Case{2, {{1, 25000}, {2, 9000}, {1, 29999}}, " ERROR -- DO AT NODE 9000"},
                          Case{2, {{2, 29999}, {1, 16385}, {2, 16386}}, " ERROR -- ARB AT NODE 16385"},
                          Case{1, {{1, 50}, {1, 8193}, {2, 20000}}, " ERROR -- DO AT NODE 20000"},
                          Case{1, {{1, 50}, {1, 30000}}, nullptr}}) {
        BLKCON.NQGL(1) = c.members;
        for (int32_t n = 1; n <= np; ++n)
            for (int32_t k = 1; k <= 2; ++k) BLKNOD.CONC(k, n) = 1.0f;
        for (const auto& [k, n] : c.bad) BLKNOD.CONC(k, n) = nan;
        out.str("");
        const testsupport::Outcome o = testsupport::outcome_of([] { wqmain_steps::check_finite(1); });
        EXPECT_EQ(o.stopped, c.message != nullptr) << (c.message ? c.message : "no stop");
        if (c.message != nullptr) {
            EXPECT_EQ(out.str(), std::string(c.message) + " IS NOT A NUMBER AFTER STEP 5\n STOP in WQMAIN\n");
        }
    }
    io::set_console(nullptr, nullptr);
}

TEST_F(WqmainStepTest, ConvergenceCountsTheCorrectionBeforeClipping) {
    // Node 1 of constituent 2 holds 0.0005: a correction of -0.002 clips it to exactly 0,
    // a change below the tolerance, but the correction itself exceeds it: one more iteration.
    BLKNOD.CONC(2, 1) = 0.0005f;
    script.corrections = {{{-0.002f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
    wqmain_steps::run_pass(1, scripted_solver);
    EXPECT_EQ(script.calls.size(), 2u);
    EXPECT_EQ(BLKNOD.CONC(2, 1), 0.0f);
    EXPECT_FALSE(std::signbit(BLKNOD.CONC(2, 1)));
}

// The corrections of a large mesh are applied in ranges of nodes on the worker threads: every
// value and the count of corrections above their tolerance are those of one thread.
TEST_F(WqmainStepTest, CorrectionsOfALargeMeshAreTheSameOnAnyThreadCount) {
    constexpr int32_t np = 30000;  // several ranges
    BLK1.NP = np;
    BLKCON.NQG = 2;
    BLK1.DELT = 900.0f;
    BLKTIM.TRANS = 1.0f;
    struct Result {
        int32_t count;
        std::vector<float> conc, vdot;
    };
    const model::ThreadCount several_threads(4);  // whatever the machine has
    int32_t expected = 0;
    const auto run = [&](bool reference) {
        std::optional<tuned::Reference> one_thread;
        if (reference) one_thread.emplace();
        int32_t eq = 0;
        expected = 0;
        for (int32_t n = 1; n <= np; ++n) {
            BLKNOD.NBC(n) = n % 7 == 0 ? 0 : ++eq;
            for (int32_t k = 1; k <= 2; ++k) {
                BLKNOD.CONC(k, n) = float(n % 11) * 0.01f;
                BLKNOD.VOLD(k, n) = 0.02f;
                BLKNOD.VDOTO(k, n) = 1e-6f * float(k);
            }
            if (BLKNOD.NBC(n) == 0) continue;
            for (int32_t j = 1; j <= 2; ++j) {
                const float d = float((n * 13 + j * 5) % 17 - 8) * 0.0003f;
                BLKSOL.R1(eq, j) = d;
                expected += std::fabs(d) > 0.001f;
            }
        }
        Result r;
        r.count = wqmain_steps::apply_corrections(1);
        for (int32_t n = 1; n <= np; ++n)
            for (int32_t k = 1; k <= 2; ++k) {
                r.conc.push_back(BLKNOD.CONC(k, n));
                r.vdot.push_back(BLKNOD.VDOT(k, n));
            }
        return r;
    };
    const Result one = run(true);
    const Result several = run(false);
    EXPECT_EQ(one.count, expected);
    EXPECT_EQ(several.count, expected);
    EXPECT_EQ(std::memcmp(one.conc.data(), several.conc.data(), one.conc.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(one.vdot.data(), several.vdot.data(), one.vdot.size() * sizeof(float)), 0);
    // A node of the last range, member 1 (constituent 2): 0.07 + 0.0003 * ((29999 * 13 + 5) % 17 - 8).
    const int32_t n = 29999;
    EXPECT_FLOAT_EQ(one.conc[std::size_t(n - 1) * 2 + 1],
                    float(n % 11) * 0.01f + float((n * 13 + 5) % 17 - 8) * 0.0003f);
}

TEST_F(WqmainStepTest, ClippingAppliesToEveryConstituentButTemperature) {
    struct Case {
        int32_t itemp;
        float c1, c2;  // constituent 1 and 2 at node 2 after the pass
    };
    for (const Case& c : {Case{0, 0.0f, 0.0f}, Case{1, -0.5f, 0.0f}, Case{2, 0.0f, -0.5f}}) {
        SetUp();
        BLKCON.ITEMP = c.itemp;
        BLK1.NITN = 1;
        constant(-1.5f);
        wqmain_steps::run_pass(1, scripted_solver);
        EXPECT_EQ(BLKNOD.CONC(1, 2), c.c1) << "ITEMP " << c.itemp;
        EXPECT_EQ(BLKNOD.CONC(2, 2), c.c2) << "ITEMP " << c.itemp;
        script = Script{};
    }
}

TEST_F(WqmainStepTest, SteadyLongIterationsAreUnderRelaxed) {
    struct Case {
        int32_t nitn;
        float delt;
        bool relaxed;
    };
    for (const Case& c : {Case{30, 0.0f, true}, Case{20, 0.0f, false}, Case{30, 60.0f, false}}) {
        SetUp();
        BLK1.NITN = c.nitn;
        BLK1.DELT = c.delt;
        BLKTIM.TRANS = c.delt != 0.0f ? 1.0f : 0.0f;
        constant(1.0f);
        wqmain_steps::run_pass(1, scripted_solver);
        ASSERT_EQ(script.calls.size(), std::size_t(c.nitn));
        script.conc_seen.push_back({0.0f, BLKNOD.CONC(1, 2)});
        // Increment of node 2, constituent 1, in each iteration.
        for (int it = 1; it <= c.nitn; ++it) {
            const float step = script.conc_seen[std::size_t(it)][1] - script.conc_seen[std::size_t(it - 1)][1];
            const float want = (c.relaxed && it < 20) ? float(it) / 20.0f : 1.0f;
            EXPECT_NEAR(step, want, 1e-5) << "NITN " << c.nitn << " DELT " << c.delt << " iteration " << it;
        }
        script = Script{};
    }
}

TEST_F(WqmainStepTest, TransientUpdateSetsTheRateFromTheClippedCorrection) {
    BLK1.DELT = 3600.0f;
    BLKTIM.TRANS = 1.0f;
    BLK1.NITN = 1;
    for (int n = 1; n <= NP; ++n) {
        BLKNOD.CONC(2, n) = 1.2f;
        BLKNOD.VOLD(2, n) = 1.0f;
        BLKNOD.VDOTO(2, n) = 0.001f;
    }
    script.corrections = {{{0.3f, -5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
    wqmain_steps::run_pass(1, scripted_solver);
    // (C - Cold + D) * ALPHA / DELT - (ALPHA - 1) * rate at the start of the step
    EXPECT_NEAR(BLKNOD.VDOT(2, 1), 0.5 * 2.0 / 3600.0 - 0.001, 1e-9);
    EXPECT_NEAR(BLKNOD.CONC(2, 1), 1.5f, 1e-6);
    // node 2: the correction is clipped to -1.2 before the rate is taken
    EXPECT_NEAR(BLKNOD.VDOT(2, 2), -1.0 * 2.0 / 3600.0 - 0.001, 1e-9);
    EXPECT_EQ(BLKNOD.CONC(2, 2), 0.0f);
    // the held node keeps everything
    EXPECT_EQ(BLKNOD.CONC(2, 3), 1.2f);
    EXPECT_EQ(BLKNOD.VDOT(2, 3), 0.0f);
}

TEST_F(WqmainStepTest, NodeWithoutEquationKeepsItsValueThroughThePass) {
    constant(0.25f);
    BLKNOD.CONC(1, 3) = 7.0f;
    wqmain_steps::run_pass(1, scripted_solver);
    EXPECT_EQ(BLKNOD.CONC(1, 3), 7.0f);
    EXPECT_EQ(BLKNOD.CONC(1, 4), 1.75f);
}

TEST_F(WqmainStepTest, PredictorKeepsStartValuesWhereItWouldGoNegative) {
    struct Case {
        const char* name;
        float delt, conc, vold, vdot, vdoto;
        float conc_after, vdot_after;
    };
    const std::vector<Case> cases = {
        {"steady, already negative", 0.0f, -0.3f, 0.2f, 0.5f, 0.01f, 0.2f, -0.01f},
        {"transient, would go negative", 3600.0f, 1.0f, 0.8f, -0.001f, 0.004f, 0.8f, -0.004f},
        {"transient, positive", 3600.0f, 1.0f, 0.8f, 0.0001f, 0.004f, 1.36f, 0.0001f},
        {"steady, positive", 0.0f, 0.3f, 0.2f, 0.5f, 0.01f, 0.3f, 0.5f},
    };
    for (const Case& c : cases) {
        BLK1.DELT = c.delt;
        for (int n = 1; n <= NP; ++n) {
            BLKNOD.CONC(1, n) = c.conc;
            BLKNOD.VOLD(1, n) = c.vold;
            BLKNOD.VDOT(1, n) = c.vdot;
            BLKNOD.VDOTO(1, n) = c.vdoto;
        }
        wqmain_steps::predictor();
        EXPECT_NEAR(BLKNOD.CONC(1, 1), c.conc_after, 1e-6) << c.name;
        EXPECT_NEAR(BLKNOD.VDOT(1, 1), c.vdot_after, 1e-9) << c.name;
        EXPECT_TRUE(std::isfinite(BLKNOD.VDOT(1, 1))) << c.name;
        EXPECT_EQ(BLKNOD.CONC(1, 3), c.conc) << c.name << ": node without equation";
        EXPECT_EQ(BLKNOD.VDOT(1, 3), c.vdot) << c.name << ": node without equation";
    }
}

TEST_F(WqmainStepTest, StartOfStepKeepsEveryCarriedValueAndNothingElse) {
    // Node counts across the pieces the copies are cut into on several threads, constituent
    // counts of a fixed and of the general kind: the carried values are kept, the others untouched.
    const model::ThreadCount several(4);  // whatever the machine has
    auto& B = BLKNOD;
    for (const int32_t np : {1, 8192, 8193, 20001}) {
        for (const int32_t nqal : {0, 1, 5, int32_t(MQL)}) {
            BLK1.NP = np;
            BLK1.NQAL = nqal;
            for (int32_t n = 1; n <= np + 1; ++n)
                for (int32_t k = 1; k <= int32_t(MQL); ++k) {
                    const float v = float(n) + 0.01f * float(k);
                    B.CONC(k, n) = v;
                    B.VDOT(k, n) = -v;
                    B.CONB(k, n) = 2.0f * v;
                    B.VDOTB(k, n) = -2.0f * v;
                    B.VOLD(k, n) = B.VDOTO(k, n) = B.VOLDB(k, n) = B.VDOTOB(k, n) = 0.5f;
                }
            wqmain_steps::keep_start_of_step();
            int32_t wrong = 0;
            for (int32_t n = 1; n <= np + 1; ++n)
                for (int32_t k = 1; k <= int32_t(MQL); ++k) {
                    const bool kept = n <= np && k <= nqal;
                    wrong += (B.VOLD(k, n) != (kept ? B.CONC(k, n) : 0.5f)) +
                             (B.VDOTO(k, n) != (kept ? B.VDOT(k, n) : 0.5f)) +
                             (B.VOLDB(k, n) != (kept ? B.CONB(k, n) : 0.5f)) +
                             (B.VDOTOB(k, n) != (kept ? B.VDOTB(k, n) : 0.5f));
                }
            EXPECT_EQ(wrong, 0) << "NP " << np << ", NQAL " << nqal;
        }
    }
    for (auto* a : {&B.CONC, &B.VDOT, &B.CONB, &B.VDOTB, &B.VOLD, &B.VDOTO, &B.VOLDB, &B.VDOTOB})
        for (int32_t n = 1; n <= 20002; ++n)
            for (int32_t k = 1; k <= int32_t(MQL); ++k) (*a)(k, n) = 0.0f;
}

TEST_F(WqmainStepTest, TimeTermsOfSteadyAndTransientSteps) {
    BLK1.TET = 10.0f;
    BLK1.THOURS = 4.0f;
    BLK1.DELT = 1800.0f;
    wqmain_steps::set_time_terms();
    EXPECT_EQ(BLK1.TET, 10.5f);
    EXPECT_EQ(BLK1.THOURS, 4.5f);
    EXPECT_EQ(BLKTIM.TRANS, 1.0f);
    EXPECT_EQ(BLK1.ALTM, 2.0f / 1800.0f);
    BLK1.DELT = 0.0f;
    wqmain_steps::set_time_terms();
    EXPECT_EQ(BLK1.TET, 10.5f);
    EXPECT_EQ(BLKTIM.TRANS, 0.0f);
    EXPECT_EQ(BLK1.ALTM, 0.0f);
}

TEST_F(WqmainStepTest, JunctionMidSideNodesTakeTheMeanOfTheirNeighbours) {
    BLK1.NP = 8;
    BLK1.NE = 3;
    BLK1.NQAL = 1;
    const int32_t mats[3] = {950, 903, 998};
    for (int e = 1; e <= 3; ++e) {
        BLKNOD.IMAT(e) = mats[e - 1];
        for (int j = 1; j <= 20; ++j) BLKNOD.NOP(e, j) = j <= 8 ? j : 0;
    }
    for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = float(n * n);
    wqmain_steps::average_junctions();
    EXPECT_EQ(BLKNOD.CONC(1, 8), (1.0f + 49.0f) / 2.0f);
    EXPECT_EQ(BLKNOD.CONC(1, 4), (9.0f + 25.0f) / 2.0f);
    // Without a seventh node nothing moves.
    for (int n = 1; n <= 8; ++n) BLKNOD.CONC(1, n) = float(n * n);
    BLKNOD.NOP(1, 7) = 0;
    wqmain_steps::average_junctions();
    EXPECT_EQ(BLKNOD.CONC(1, 8), 64.0f);
    EXPECT_EQ(BLKNOD.CONC(1, 4), 16.0f);
}

TEST_F(WqmainStepTest, ResultsStepsFollowTheFirstSavedStepAndFrequency) {
    struct Case {
        int32_t irsav, isavf;
        std::vector<int32_t> steps;
    };
    const std::vector<Case> cases = {
        {3, 2, {4, 6, 8, 10}},
        {0, 5, {5, 10}},
        {0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {1, 11, {}},
    };
    for (const Case& c : cases) {
        BLK1.IRSAV = c.irsav;
        BLK1.ISAVF = c.isavf;
        std::vector<int32_t> due;
        for (int32_t s = 1; s <= 10; ++s)
            if (wqmain_steps::results_due(s)) due.push_back(s);
        EXPECT_EQ(due, c.steps) << c.irsav << " " << c.isavf;
    }
}

// Whole model calls in one process on a reference grid of six-node triangles, with the
// driver's own control and constituent files: five stations, one steady step.
class WqmainRunTest : public modeltest::ReferenceRunTest {
protected:
    WqmainRunTest() : ReferenceRunTest("wqmain_run") {}
    const std::vector<int32_t> stations = {189, 725, 1787, 2687, 3627};

    std::string run_model() {
        call_model(stations);
        return testsupport::read_file(dir.path() / "w0.brs");
    }
    // Sets the step count of the run-control card C3.
    void set_steps(int n) {
        for (std::string& c : cards)
            if (c.rfind("C3", 0) == 0) {
                char field[9];
                std::snprintf(field, sizeof field, "%8d", n);
                c.replace(24, 8, field);
            }
    }
};

float value(const std::string& b, std::size_t word) {
    float v;
    std::memcpy(&v, b.data() + 4 * word, 4);
    return v;
}
int32_t integer(const std::string& b, std::size_t word) {
    int32_t v;
    std::memcpy(&v, b.data() + 4 * word, 4);
    return v;
}

TEST_F(WqmainRunTest, StationTracersFormAPartitionOfUnity) {
    const std::string b = run_model();
    ASSERT_GE(b.size(), 16u);
    const int32_t np = integer(b, 2);
    ASSERT_EQ(b.size(), 16u + 20u * std::size_t(np));
    EXPECT_EQ(integer(b, 1), 5);
    for (int s = 0; s < 5; ++s)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(value(b, 4 + std::size_t(k) * std::size_t(np) + std::size_t(stations[std::size_t(s)] - 1)),
                      s == k ? 1.0f : 0.0f);
    // Held at 1 at its own station and 0 at the others, the five tracers add up to 1 at every
    // node of the mesh (the sum solves the problem with every station held at 1).
    int used = 0;
    for (int32_t n = 1; n <= np; ++n) {
        if (model::BLKNOD.NBC(n) == 0) continue;
        ++used;
        float sum = 0.0f;
        for (int k = 0; k < 5; ++k) {
            const float c = value(b, 4 + std::size_t(k) * std::size_t(np) + std::size_t(n - 1));
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f + 1e-5f);
            sum += c;
        }
        EXPECT_NEAR(sum, 1.0f, 2e-4f) << "node " << n;
    }
    EXPECT_GT(used, 1000);
}

TEST_F(WqmainRunTest, LaterCallsStartAfreshAndAnEmptyRunLeavesAnEmptyResultsFile) {
    const std::string first = run_model();
    ASSERT_GT(first.size(), 16u);
    // The same input again in the same process gives the same bytes.
    EXPECT_EQ(run_model(), first);
    EXPECT_FALSE(io::is_open(model::BLK1.ICTL));
    EXPECT_FALSE(io::is_open(64));
    // A run without steps writes no record: the previous call's records must not remain.
    set_steps(0);
    EXPECT_EQ(run_model(), "");
    EXPECT_FALSE(io::is_open(64));
    // And a normal run after it is again the same.
    set_steps(1);
    EXPECT_EQ(run_model(), first);
}

// Station runs of one process hold the same nodes with other values: every call after the
// first reuses the factorisation of the call before it, and each call's results file, echo file
// and listing (but for its timing values) are the bytes of a fresh elimination.
TEST_F(WqmainRunTest, ReusedFactorisationGivesTheBytesOfFreshEliminations) {
    const std::vector<int32_t> twelve = {189, 725, 1787, 2687, 3627, 300, 901, 1501, 2101, 3001, 3301, 401};
    const std::vector<int32_t> runs = {1, 2, 3, 1, 3};
    auto calls = [&](bool reuse, std::vector<bool>& reused) {
        // Either way the first call eliminates afresh; without reuse, every call does.
        model::STORED_FACTOR.forget();
        std::optional<model::tuned::Reference> fresh;
        if (!reuse) fresh.emplace();
        std::vector<std::string> out;
        for (int32_t run : runs) {
            driver::write_control_file(cards, run, twelve);
            model::WQMAIN();
            reused.push_back(model::STORED_FACTOR.last_reused());
            out.push_back(testsupport::read_file(dir.path() / "w0.brs"));
            out.push_back(testsupport::read_file(dir.path() / "MESSTORVEQ.DAT"));
            out.push_back(testsupport::without_timing_lines(testsupport::read_file(dir.path() / "init_weights.OUT")));
        }
        return out;
    };
    std::vector<bool> reused, fresh_reused;
    const std::vector<std::string> with = calls(true, reused);
    const std::vector<std::string> fresh = calls(false, fresh_reused);
    EXPECT_EQ(reused, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(fresh_reused, (std::vector<bool>(runs.size(), false)));
    ASSERT_EQ(with.size(), fresh.size());
    for (std::size_t i = 0; i < with.size(); ++i) {
        EXPECT_GT(with[i].size(), 100u) << "file " << i;
        EXPECT_TRUE(with[i] == fresh[i]) << "call " << i / 3 + 1 << ", file " << i % 3;
    }
    // The runs differ in their results: each holds other stations at 1.
    EXPECT_NE(with[0], with[3]);
    EXPECT_NE(with[3], with[6]);
    EXPECT_EQ(with[0], with[9]);
}

}  // namespace
