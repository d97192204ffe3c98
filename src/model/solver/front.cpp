#include "model/solver/front.hpp"

#include <algorithm>
#include <string_view>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/elapsed.hpp"
#include "model/common/getcard.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/keptfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

ElementRoutine solver_element_hook = nullptr;

namespace {

// Block number of the first buffer block of this process; every factorisation that does not
// stop the run fits one block held in memory, so this never moves from 0.
constexpr int32_t NBLK0 = 0;

// What one FRONT call carries through its element loop.
struct Call {
    int32_t& mode;
    int32_t nps;
    int32_t nqg;
    int32_t nblk = NBLK0;
    float t_elements = 0.0f;  // time spent in the element routines
    Front front;
};

// Calls the element routine of element N, adding its time to the element-time sum, and sets
// the element's signed equations.
void call_element(int32_t N, Call& c) {
    float ta = 0.0f, tb = 0.0f;
    ELAPSED(ta);
    solver_element(N, c.mode);
    ELAPSED(tb);
    c.t_elements += tb - ta;
    set_element_equations(N);
}

// Assembles the element just called and eliminates what it completes, recording both.
void assemble_and_record(int32_t N, Call& c) {
    KEPT_FACTOR.record(N);
    assemble_element(N, c.front);
    KEPT_FACTOR.record_eliminations(eliminate_summed(c.front, c.nqg, true, c.nps, c.nblk));
}

// The buffer bookkeeping of pass nps at step icyc before the elimination.
void note_buffer_block(int32_t mode, int32_t nps, int32_t icyc, int32_t& nblk) {
    static const io::Format creating("A,I4,A,I4,A,I10");
    // The saved-step table has MSAVST rows; a longer run records no row for its later steps.
    const bool step_in_table = icyc >= 1 && icyc <= int32_t(MSAVST);
    if (BLKSAV.ISAVA(nps) >= 1 && BLKSAV.IRESL(nps) != -1) {
        const int32_t rec = NBLK0 + 1;
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = rec;
        io::write(ECHO_CHANNEL, creating,
                  io::Items{std::string_view("  CREATING BUFFER FILE  NRECL("), icyc,
                            std::string_view(","), nps, std::string_view(") ="), rec});
    } else if (mode == 1) {
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = NBLK0 + 1;
    } else {
        XWRT(BLK1.IBUFU, nblk, nps);  // the factorisation of this step would be rewritten
    }
}

// The element loop while the call's elements give the inputs of the kept factorisation: each
// element routine is called as in a full elimination and its inputs compared bit for bit with
// the recorded ones; the right-hand sides are reduced with the stored equations that followed
// it. Returns true when every element matched (the kept factorisation is this call's). At the
// first element that differs, the front of the elements before it is rebuilt, the element is
// assembled and eliminated afresh, and `from` is the position of ELORD to go on from.
bool follow_kept(Call& c, int32_t& from) {
    KeptFactor& kept = KEPT_FACTOR;
    std::size_t idx = 0;
    int32_t m = 0, ipt = 0;
    int32_t i = 1;
    for (; i <= BLK1.NE; ++i) {
        int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (idx >= kept.elements() || kept.element(idx) != N) break;
        call_element(N, c);
        if (!kept.matches(idx)) {
            // The element's matrix is in ESTIFM; the replay writes ESTIFM and NCN.
            float estifm[MEU * MEU];
            const int32_t ncn = BLK1.NCN;
            std::copy_n(BLKEST.ESTIFM.data(), MEU * MEU, estifm);
            kept.replay(idx, c.front, c.nps, c.nblk);
            BLK1.NCN = ncn;
            std::copy_n(estifm, MEU * MEU, BLKEST.ESTIFM.data());
            set_element_equations(N);
            assemble_and_record(N, c);
            from = i + 1;
            return false;
        }
        kept.reduce(idx, m, ipt, c.nqg);
        ++idx;
    }
    if (idx == kept.elements() && (i > BLK1.NE || BLKNOD.ELORD(i) == 0)) return true;
    kept.replay(idx, c.front, c.nps, c.nblk);
    from = i;
    return false;
}

// The timing and size lines of the forward section.
void list_forward_section(float t_entry, const Call& c) {
    static const io::Format timing("20X,A32,F10.3");
    static const io::Format counting("20X,A32,I10");
    float t_now = 0.0f;
    ELAPSED(t_now);
    const int lout = BLK1.LOUT;
    io::write(lout, timing, io::Items{std::string_view("TIME IN FORWARD SECTION OF FRONT"), t_now - t_entry});
    io::write(lout, timing, io::Items{std::string_view("TOTAL TIME IN   ELEMENTS        "), c.t_elements});
    io::write(lout, counting, io::Items{std::string_view("MAXIMUM FRONT WIDTH             "), c.front.lcmax});
    io::write(lout, counting, io::Items{std::string_view("BUFFER BLOCKS WRITTEN           "), c.nblk});
}

}  // namespace

void solver_element(int32_t& N, int32_t& MODE) {
    if (solver_element_hook != nullptr) {
        solver_element_hook(N, MODE);
        return;
    }
    element_coefs(N, MODE);
}

void FRONT(int32_t& MODE) {
    float t_entry = 0.0f;
    ELAPSED(t_entry);
    KeptFactor& kept = KEPT_FACTOR;
    auto& B = BLKBUF;
    B.NEQB = 0;
    B.IPT = 0;
    B.MXEQ = int32_t(MEQ);
    kept.set_owner(FactorOwner{});
    kept.set_last_reused(false);

    Call c{MODE, BLKCON.NPS, BLKCON.NQG, NBLK0, 0.0f, Front{}};
    const int32_t icyc = BLK1.ICYC;
    note_buffer_block(MODE, c.nps, icyc, c.nblk);

    const int32_t nszf = BLK1.NSZF;
    std::fill_n(BLKSOL.NLOC.data(), std::max<int32_t>(nszf, 0), 0);

    // Assembly and elimination, element by element in the order ELORD; an entry 0 ends it.
    int32_t from = 1;
    bool reused = false;
    if (kept.may_serve()) {
        reused = follow_kept(c, from);
        if (reused) c.front = kept.restore();
    } else {
        kept.start_record();
    }
    if (!reused)
        for (int32_t i = from; i <= BLK1.NE; ++i) {
            const int32_t N = BLKNOD.ELORD(i);
            if (N == 0) break;
            if (BLKNOD.IMAT(N) <= 0) continue;
            call_element(N, c);
            assemble_and_record(N, c);
        }

    // Every equation must have been eliminated exactly once: a front left holding equations,
    // or fewer stored eliminations than equations, cannot be back-substituted.
    const int32_t* lhed = BLKFRN.LHED.data();
    if (std::any_of(lhed, lhed + c.front.lcol, [](int32_t h) { return h != 0; }) || B.NEQB != nszf)
        stop_unsatisfied(c.front);

    c.nblk += 1;
    list_forward_section(t_entry, c);

    // The factorisation stays in memory unless it would have to be saved to a buffer file.
    if (c.nblk == NBLK0 + 1 && (BLKSAV.IRESL(c.nps) != 0 || BLKSAV.ISAV(c.nps) <= 0)) {
        BLKXYZ.NBLKS = c.nblk;
    } else {
        XWRT(BLK1.IBUFU, c.nblk, c.nps);
    }
    kept.set_owner(FactorOwner{true, c.nps, icyc, B.NEQB});
    if (!reused) kept.keep(c.front);
    kept.set_last_reused(reused);

    KeptFactor::back_substitute(nszf, c.nqg);
}

}  // namespace model
