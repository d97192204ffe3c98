#include "model/control/wqmain.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/fill_changed.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/reset.hpp"
#include "model/common/threads.hpp"
#include "model/control/avgvel.hpp"
#include "model/control/ec25den.hpp"
#include "model/control/filcon.hpp"
#include "model/control/file.hpp"
#include "model/control/getvel.hpp"
#include "model/control/hooks.hpp"
#include "model/control/input.hpp"
#include "model/control/inputd.hpp"
#include "model/control/prtres.hpp"
#include "model/control/results.hpp"
#include "model/control/update_pelo_torveq.hpp"
#include "model/input/elapsed.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/bedupd.hpp"
#include "model/processes/procstep.hpp"
#include "model/solver/buffiles.hpp"
#include "model/solver/richdif.hpp"
#include "model/solver/solve.hpp"

namespace model {

namespace {

void start_of_call() {
    if (KEPT.INITDN == 0) {
        INITHOOK();
        KEPT.INITDN = 1;
    }
    BLKCON.ISTEPW = 0;
    // The selected-node series and the element inflows belong to the run that reads them.
    reset_selected_series();
    reset_pelo_input();
    float t = 0.0f;
    ELAPSED(t);
    BLK1.MAXP = int32_t(MNP);
    BLK1.MAXE = int32_t(MEL);
    BLK1.MAXEQ = int32_t(MEQ);
    BLKTIM.NDF = 6;
    BLKBUF.BUFPRE = "    ";
    FILE(1);
    BLK1.IBUFU = BLK1.IBUFU0;
    BLK1.LUNERR = REPORT_CHANNEL;
    BLKTIM.ALPHA = 2.0f;
    BLK1.ITER = 1;
    INPUT();
    BLK1.THOURS = BLKTIM.TSTART;
    BLK1.ICYC = 1;
}

void end_of_call() {
    BUFFILES(1);
    io::close(BLK1.ICTL);
    io::close(ECHO_CHANNEL);
    if (BLK1.IRESU > 0) io::close(BLK1.IRESU);
    io::close(BLK1.LOUT);
    io::close(BLKTIM.IUZQK);
}

// Clears the element masses and the node accumulators before a solution. The element routines
// add into the first masses at every solution; the second masses and the node accumulators
// mostly hold zero already, so only their cache lines with another word are written.
void clear_accumulators() {
    const int32_t ne = BLK1.NE;
    const int32_t nqal = BLK1.NQAL;
    for (int32_t k = 1; k <= nqal; ++k) {
        if (ne <= 0) break;
        std::fill_n(&BLKLOD.EMASS(1, k), ne, 0.0);
        fill_changed(&BLKLOD.EMASS2(1, k), std::size_t(ne), 0.0);
    }
    // Node accumulators are written and read (NODAVG) at nodes 1..NP only, so only those are
    // cleared; any value left beyond NP by a call with more nodes is cleared before it is read.
    const int32_t np = std::min<int32_t>(BLK1.NP, int32_t(MNP));
    if (np > 0) {
        fill_changed(&BLKCON.AVG1(1), std::size_t(np), 0.0f);
        fill_changed(&BLKCON.AVG2(1), std::size_t(np), 0.0f);
        fill_changed(&BLKCON.AVGN(1), std::size_t(np), 0.0f);
    }
}

// R1(i, j) := R1SAVE(i, m) for every member j of pass nps (constituent m).
void restore_loads(int32_t nps) {
    const int32_t np = BLK1.NP;
    for (int32_t j = 1; j <= BLKCON.NQG; ++j) {
        const int32_t m = std::abs(BLKCON.IQLST(nps, j));
        for (int32_t i = 1; i <= np; ++i) BLKSOL.R1(i, j) = BLKSOL.R1SAVE(i, m);
    }
}

}  // namespace

namespace wqmain_steps {

void call_solver(Solver which) {
    int32_t mode = static_cast<int32_t>(which);
    if (which != Solver::Resol2) {
        solve_front(mode);
        return;
    }
    if (BLKSAV.ISAVA(BLKCON.NPS) == 0) check_reuse(BLKCON.NPS);
    solve_resol(mode);
}

namespace {

// The start-of-step copies of the constituents 1..Q of nodes first..last. A fixed count per
// table entry makes each node's copies a few plain moves (a count known only at run time made
// them a library copy call per node and table); a node whose copies hold the values already
// (the bed tables, and most nodes at a run's first step) is only read.
template <int32_t Q>
void keep_constituents(int32_t first, int32_t last) {
    auto& B = BLKNOD;
    for (int32_t n = first; n <= last; ++n) {
        const float* conc = B.CONC.column(n);
        const float* vdot = B.VDOT.column(n);
        const float* conb = B.CONB.column(n);
        const float* vdotb = B.VDOTB.column(n);
        float* vold = B.VOLD.column(n);
        float* vdoto = B.VDOTO.column(n);
        float* voldb = B.VOLDB.column(n);
        float* vdotob = B.VDOTOB.column(n);
        copy_changed<Q>(vold, conc);
        copy_changed<Q>(vdoto, vdot);
        copy_changed<Q>(voldb, conb);
        copy_changed<Q>(vdotob, vdotb);
    }
}
// Entry q for q constituents, 0..MQL.
constexpr auto KEEP_CONSTITUENTS = per_slot_count([](auto q) { return &keep_constituents<decltype(q)::value>; });

// Nodes per piece of the start-of-step copies on the worker threads.
constexpr int32_t KEEP_NODES_PER_PIECE = 8192;

}  // namespace

void keep_start_of_step() {
    const int32_t np = BLK1.NP;
    const auto keep = KEEP_CONSTITUENTS[std::size_t(std::clamp<int32_t>(BLK1.NQAL, 0, int32_t(MQL)))];
    // The copies are bound by memory, which several threads reach faster than one.
    run_in_pieces(1, np, KEEP_NODES_PER_PIECE, [&](int32_t first, int32_t last) { keep(first, last); });
}

void set_time_terms() {
    const float delt = BLK1.DELT;
    BLK1.TET = BLK1.TET + delt / 3600.0f;
    BLK1.THOURS = BLK1.THOURS + delt / 3600.0f;
    if (delt != 0.0f) {
        BLKTIM.TRANS = 1.0f;
        BLK1.ALTM = BLKTIM.ALPHA / delt;
    } else {
        BLKTIM.TRANS = 0.0f;
        BLK1.ALTM = 0.0f;
    }
}

namespace {

// The predictor over the constituents 1..Q of every node with an equation. A fixed count makes
// each node's slots a few plain steps, where a count known only at run time kept a loop per node.
template <int32_t Q>
void predict_constituents() {
    const int32_t np = BLK1.NP;
    const float delt = BLK1.DELT;
    const float alpha = BLKTIM.ALPHA;
    auto& B = BLKNOD;
    for (int32_t n = 1; n <= np; ++n) {
        if (B.NBC(n) <= 0) continue;
        float* conc = B.CONC.column(n);
        const float* vold = B.VOLD.column(n);
        float* vdot = B.VDOT.column(n);
        const float* vdoto = B.VDOTO.column(n);
        for (int32_t k = 0; k < Q; ++k) {
            const float c = conc[k] + delt * vdot[k];
            if (c < 0.0f) {
                conc[k] = vold[k];
                // In a steady step the change term would be 0/0; its value is 0 there, so the
                // rate is the finite -(ALPHA - 1) * VDOTO.
                const float change = delt != 0.0f ? (conc[k] - vold[k]) * alpha / delt : 0.0f;
                vdot[k] = change - (alpha - 1.0f) * vdoto[k];
            } else {
                conc[k] = c;
            }
        }
    }
}
// Entry q for q constituents, 0..MQL.
constexpr auto PREDICT_CONSTITUENTS = per_slot_count([](auto q) { return &predict_constituents<decltype(q)::value>; });

}  // namespace

void predictor() { PREDICT_CONSTITUENTS[std::size_t(std::clamp<int32_t>(BLK1.NQAL, 0, int32_t(MQL)))](); }

void keep_loads() {
    // The loads of a step mostly hold those of the step before: equal runs are only read.
    const int32_t np = BLK1.NP;
    if (np <= 0) return;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k)
        copy_range_changed(&BLKSOL.R1SAVE(1, k), &BLKSOL.R1(1, k), std::size_t(np));
}

Solver choose_solver(int32_t nps) {
    auto& S = BLKSAV;
    if (S.ISAVA(nps) > 0 && BLK1.ITER == 1) return Solver::Front1;
    if (S.IRESL(nps) == -1) return Solver::Front3;
    return Solver::Resol2;
}

int32_t apply_corrections(int32_t nps) {
    const int32_t np = BLK1.NP;
    const float delt = BLK1.DELT;
    const float alpha = BLKTIM.ALPHA;
    const bool transient = BLKTIM.TRANS > 0.5f;
    const int32_t iter = BLK1.ITER;
    const bool relax = delt == 0.0f && BLK1.NITN > 20 && iter < 20;
    const int32_t nqg = std::min<int32_t>(BLKCON.NQG, int32_t(MQL));
    int32_t member[MQL];
    float conv[MQL];
    bool clip[MQL];
    for (int32_t j = 1; j <= nqg; ++j) {
        member[j - 1] = std::abs(BLKCON.IQLST(nps, j));
        conv[j - 1] = BLKSAV.CONV(member[j - 1]);
        clip[j - 1] = member[j - 1] != BLKCON.ITEMP;
    }
    // Node by node, the members in their order: each value sees the same updates in the same
    // order as member by member, and the concentrations of a node are read once. Nodes are
    // independent of each other, so ranges of them go to the worker threads; the count of
    // corrections above their tolerance is a sum of whole numbers.
    const auto correct = [&](int32_t first, int32_t last) {
        auto& B = BLKNOD;
        int32_t iconv = 0;
        for (int32_t n = first; n <= last; ++n) {
            const int32_t e = B.NBC(n);
            if (e <= 0 || e > int32_t(MEQ)) continue;
            for (int32_t j = 1; j <= nqg; ++j) {
                const int32_t m = member[j - 1];
                float d = BLKSOL.R1(e, j);
                if (std::fabs(d) > conv[j - 1]) ++iconv;
                if (clip[j - 1] && B.CONC(m, n) + d < 0.0f) d = -B.CONC(m, n);
                if (transient)
                    B.VDOT(m, n) = (B.CONC(m, n) - B.VOLD(m, n) + d) * alpha / delt - (alpha - 1.0f) * B.VDOTO(m, n);
                if (relax) d = d * float(iter) / 20.0f;
                B.CONC(m, n) = B.CONC(m, n) + d;
            }
        }
        return iconv;
    };
    constexpr int32_t NODES_PER_PIECE = 8192;
    std::atomic<int32_t> iconv{0};
    run_in_pieces(1, np, NODES_PER_PIECE, [&](int32_t first, int32_t last) {
        iconv.fetch_add(correct(first, last), std::memory_order_relaxed);
    });
    return iconv.load();
}

namespace {

// Whether the slots 0..Q-1 of a node's column all hold finite values: one test of the
// exponent bits per slot without a branch, the count fixed.
template <int32_t Q>
bool column_finite(const float* c) {
    constexpr uint32_t EXPONENT = 0x7f800000u;
    uint32_t bad = 0;
    for (int32_t k = 0; k < Q; ++k) bad |= uint32_t((std::bit_cast<uint32_t>(c[k]) & EXPONENT) == EXPONENT);
    return bad == 0;
}
// Entry q for the slots 0..q-1, q = 0..MQL.
constexpr auto COLUMN_FINITE = per_slot_count([](auto q) { return &column_finite<decltype(q)::value>; });

}  // namespace

void check_finite(int32_t nps) {
    const int32_t np = BLK1.NP;
    const int32_t nqg = std::min<int32_t>(BLKCON.NQGL(nps), int32_t(MQL));
    int32_t member[MQL];
    int32_t highest = 0;
    for (int32_t j = 1; j <= nqg; ++j) {
        member[j - 1] = std::abs(BLKCON.IQLST(nps, j));
        highest = std::max(highest, member[j - 1]);
    }
    // A node whose slots up to the highest member are all finite has no member to report; the
    // others (a value that is not finite, of a member or not) are checked member by member.
    const auto finite = highest <= int32_t(MQL) ? COLUMN_FINITE[std::size_t(highest)] : nullptr;
    const auto& B = BLKNOD;
    for (int32_t n = 1; n <= np; ++n) {
        if (finite != nullptr && finite(B.CONC.column(n))) continue;
        for (int32_t j = 0; j < nqg; ++j) {
            const int32_t m = member[j];
            if (std::isfinite(B.CONC(m, n))) continue;
            const std::string_view label = io::trim_right(BLKCHR.CNAME(m));
            const std::string name(label.substr(std::min(label.find_first_not_of(' '), label.size())));
            input_error("WQMAIN", name + " AT NODE " + std::to_string(n) + " IS NOT A NUMBER AFTER STEP " +
                                      std::to_string(BLK1.ICYC));
        }
    }
}

void run_pass(int32_t nps, SolverCall solver) {
    BLKCON.NPS = nps;
    BLK1.NITNC = BLK1.NITN;
    BLKCON.NQG = BLKCON.NQGL(nps);
    BLK1.ITER = 1;
    for (;;) {
        int32_t one = 1;
        PROCSTEP(one);
        if (BLKTIM.IDIFF == 4) RICHDIF();
        restore_loads(nps);
        clear_accumulators();
        const Solver which = choose_solver(nps);
        solver(which);
        if (which == Solver::Front1 && BLKSAV.IRESL(nps) != -1) BLKSAV.IRESL(nps) = BLK1.ICYC;
        const int32_t iconv = apply_corrections(nps);
        ITERHOOK();
        if (BLK1.ITER < BLK1.NITN && iconv > 0) {
            BLK1.ITER = BLK1.ITER + 1;
            continue;
        }
        break;
    }
    check_finite(nps);
}

void average_junctions() {
    auto& B = BLKNOD;
    const int32_t nqal = BLK1.NQAL;
    for (int32_t n = 1; n <= BLK1.NE; ++n) {
        const int32_t m = B.IMAT(n);
        if (m <= 903 || m >= 998 || B.NOP(n, 7) == 0) continue;
        const int32_t n1 = B.NOP(n, 1), n3 = B.NOP(n, 3), n4 = B.NOP(n, 4), n5 = B.NOP(n, 5);
        const int32_t n7 = B.NOP(n, 7), n8 = B.NOP(n, 8);
        for (int32_t k = 1; k <= nqal; ++k) {
            if (n8 > 0) B.CONC(k, n8) = (B.CONC(k, n1) + B.CONC(k, n7)) / 2.0f;
            if (n4 > 0) B.CONC(k, n4) = (B.CONC(k, n3) + B.CONC(k, n5)) / 2.0f;
        }
    }
}

bool results_due(int32_t icyc) {
    const int32_t f = BLK1.ISAVF >= 1 ? BLK1.ISAVF : 1;
    return icyc >= BLK1.IRSAV && icyc % f == 0;
}

void run_step(SolverCall solver) {
    keep_start_of_step();
    BLK1.NSTEPS = BLK1.NSTEPS + 1;
    FILCON();
    set_time_terms();
    GETVEL();
    if (BLKDEN.LDGRAV != 0) {
        float t = record_time();
        AVGVEL(t);
    }
    if (BLKTIM.IHOOK != 0) {
        STEPHOOK3();
        STEPHOOK4();
    } else {
        STEPHOOK1();
        STEPHOOK2();
    }
    INPUTD();
    predictor();
    int32_t zero = 0;
    PROCSTEP(zero);
    if (BLKCON.ISALIN > 0) EC25DEN();
    keep_loads();
    const int32_t npass = BLKCON.NPASS;
    for (int32_t nps = 1; nps <= npass; ++nps) run_pass(nps, solver);
    BEDUPD();
    int32_t two = 2;
    PROCSTEP(two);
    PRTRES(BLK1.TET);
    average_junctions();
    if (BLK1.IRSTOUT > 0) write_restart_snapshot(record_time());
    if (BLK1.IRESU > 0 && results_due(BLK1.ICYC)) write_results_record(record_time());
}

}  // namespace wqmain_steps

void WQMAIN(wqmain_steps::SolverCall solver) {
    start_of_call();
    const int32_t ncyc = BLK1.NCYC;
    for (int32_t icyc = 1; icyc <= ncyc; ++icyc) {
        BLK1.ICYC = icyc;
        wqmain_steps::run_step(solver);
    }
    BLK1.ICYC = (ncyc > 0 ? ncyc : 0) + 1;  // the step counter ends one past the last step
    end_of_call();
}

}  // namespace model
