#include "model/solver/front.hpp"

#include <algorithm>
#include <string_view>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/input/elapsed.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/parallel/elempass.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

// Block number of the first buffer block of this process; every factorisation that does not
// stop the run fits one block held in memory, so this never moves from 0.
constexpr int32_t NBLK0 = 0;

// The buffer bookkeeping of pass nps at step icyc before the elimination.
void note_buffer_block(int32_t mode, int32_t nps, int32_t icyc, int32_t& nblk) {
    static const io::Format creating("A,I4,A,I4,A,I10");
    // The saved-step table has MSAVST rows; a longer run records no row for its later steps.
    const bool step_in_table = icyc >= 1 && icyc <= int32_t(MSAVST);
    if (BLKSAV.ISAVA(nps) >= 1 && BLKSAV.IRESL(nps) != -1) {
        const int32_t rec = NBLK0 + 1;
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = rec;
        io::write(ECHO_CHANNEL, creating,
                  io::Items{std::string_view("  CREATING BUFFER FILE  NRECL("), icyc, std::string_view(","), nps,
                            std::string_view(") ="), rec});
    } else if (mode == 1) {
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = NBLK0 + 1;
    } else {
        XWRT(BLK1.IBUFU, nblk, nps);  // the factorisation of this step would be rewritten
    }
}

// Assembly and elimination, element by element in the order ELORD from position `from` on; an
// entry 0 ends it, an element of material 0 or below is skipped.
void assemble_from(FrontPass& c, int32_t from, const StoredFactor* record) {
    for (int32_t i = from; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        c.call(N);
        c.assemble(N, record);
    }
}

// The timing and size lines of the forward section.
void list_forward_section(float t_entry, const FrontPass& c) {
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

void FrontPass::call(int32_t N) {
    float ta = 0.0f, tb = 0.0f;
    ELAPSED(ta);
    elements.call(N);
    ELAPSED(tb);
    t_elements += tb - ta;
    set_element_equations(N);
}

void FrontPass::assemble(int32_t N, const StoredFactor* record) {
    if (record) record->record(N);
    assemble_element(N, front);
    const int32_t eliminated = eliminate_summed(front, nqg, true, nps, nblk);
    if (record) record->record_eliminations(eliminated);
}

void FRONT(int32_t& MODE, ElementRoutine element) {
    float t_entry = 0.0f;
    ELAPSED(t_entry);
    const StoredFactor& stored = STORED_FACTOR;
    auto& B = BLKBUF;
    B.NEQB = 0;
    B.IPT = 0;
    B.MXEQ = int32_t(MEQ);
    stored.set_owner(FactorOwner{});
    stored.set_last_reused(false);

    ElementPass elements(MODE, element);
    FrontPass c{elements, BLKCON.NPS, BLKCON.NQG, NBLK0, 0.0f, Front{}};
    const int32_t icyc = BLK1.ICYC;
    note_buffer_block(MODE, c.nps, icyc, c.nblk);

    const int32_t nszf = BLK1.NSZF;
    std::fill_n(BLKSOL.NLOC.data(), std::max<int32_t>(nszf, 0), 0);

    // Unless a Reference guard lives, the elimination is recorded, and a call whose elements
    // give the recorded inputs follows the stored factorisation as far as they do. A call that
    // eliminates afresh overwrites the buffer: the old record no longer describes it.
    const StoredFactor* record = tuned::reuse_factorisation() ? &stored : nullptr;
    Followed followed;
    if (record && stored.may_serve()) followed = stored.follow(c);
    else stored.start_record();
    if (!followed.whole) assemble_from(c, followed.from, record);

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
    stored.set_owner(FactorOwner{true, c.nps, icyc, B.NEQB});
    if (record && !followed.whole) stored.close_record(c.front);
    stored.set_last_reused(followed.whole);

    StoredFactor::back_substitute(nszf, c.nqg, followed.rows_loaded);
}

}  // namespace model
