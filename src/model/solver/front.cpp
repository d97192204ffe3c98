#include "model/solver/front.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/input/elapsed.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

// Block number of the first buffer block of this process; every factorisation that does not
// stop the run fits one block held in memory, so this never moves from 0.
constexpr int32_t NBLK0 = 0;

constexpr std::size_t R1LD = MEQ + 1;  // leading dimension of R1 (rows 0..MEQ)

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

// The timing and size lines of the forward section.
void list_forward_section(const FrontCall& c) {
    static const io::Format timing("20X,A32,F10.3");
    static const io::Format counting("20X,A32,I10");
    float t_now = 0.0f;
    ELAPSED(t_now);
    const int lout = BLK1.LOUT;
    io::write(lout, timing, io::Items{std::string_view("TIME IN FORWARD SECTION OF FRONT"), t_now - c.t_entry});
    io::write(lout, timing, io::Items{std::string_view("TOTAL TIME IN   ELEMENTS        "), c.t_elements});
    io::write(lout, counting, io::Items{std::string_view("MAXIMUM FRONT WIDTH             "), c.front.lcmax});
    io::write(lout, counting, io::Items{std::string_view("BUFFER BLOCKS WRITTEN           "), c.nblk});
}

}  // namespace

int32_t FrontCall::assemble(int32_t N) {
    assemble_element(N, front);
    return eliminate_summed(front, nqg, true, nps, nblk);
}

FrontCall front_entry(int32_t MODE) {
    FrontCall c;
    ELAPSED(c.t_entry);
    auto& B = BLKBUF;
    B.NEQB = 0;
    B.IPT = 0;
    B.MXEQ = int32_t(MEQ);
    STORED_FACTOR.set_owner(FactorOwner{});
    c.nps = BLKCON.NPS;
    c.nqg = BLKCON.NQG;
    c.icyc = BLK1.ICYC;
    c.nblk = NBLK0;
    note_buffer_block(MODE, c.nps, c.icyc, c.nblk);
    std::fill_n(BLKSOL.NLOC.data(), std::max<int32_t>(BLK1.NSZF, 0), 0);
    return c;
}

void front_end(FrontCall& c) {
    // Every equation must have been eliminated exactly once: a front left holding equations,
    // or fewer stored eliminations than equations, cannot be back-substituted.
    const int32_t* lhed = BLKFRN.LHED.data();
    if (std::any_of(lhed, lhed + c.front.lcol, [](int32_t h) { return h != 0; }) || BLKBUF.NEQB != BLK1.NSZF)
        stop_unsatisfied(c.front);

    c.nblk += 1;
    list_forward_section(c);

    // The factorisation stays in memory unless it would have to be saved to a buffer file.
    if (c.nblk == NBLK0 + 1 && (BLKSAV.IRESL(c.nps) != 0 || BLKSAV.ISAV(c.nps) <= 0)) {
        BLKXYZ.NBLKS = c.nblk;
    } else {
        XWRT(BLK1.IBUFU, c.nblk, c.nps);
    }
    STORED_FACTOR.set_owner(FactorOwner{true, c.nps, c.icyc, BLKBUF.NEQB});
}

void back_substitute(int32_t nszf, int32_t nqg) {
    auto& B = BLKBUF;
    float* r1 = BLKSOL.R1.data();
    int32_t m = B.NEQB;
    for (int32_t step = 1; step <= nszf && m >= 1; ++step, --m) {
        const int lcol = B.LCOLB(m);
        const int p0 = B.LPIVB(m) - 1;
        B.IPT -= lcol;
        const int32_t* h = B.HDRB.data() + B.IPT;
        const float* w = B.ROWB.data() + B.IPT;
        const std::size_t e = std::size_t(std::abs(h[p0]));
        for (int32_t k = 0; k < nqg; ++k) {
            float* x = r1 + std::size_t(k) * R1LD;
            // Over the positions that hold an equation, the pivot's with ROWP(p) = 0.
            float s = 0.0f;
            for (int t = 0; t < lcol; ++t)
                if (h[t] != 0) s = s - (t == p0 ? 0.0f : w[t]) * x[std::abs(h[t])];
            x[e] = s + x[e];
        }
    }
}

void FRONT(int32_t& MODE, ElementRoutine element) {
    FrontCall c = front_entry(MODE);
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        c.call(N, [N, &MODE, element] {
            int32_t n = N, mode = MODE;
            element(n, mode);
        });
        c.assemble(N);
    }
    front_end(c);
    back_substitute(BLK1.NSZF, c.nqg);
}

}  // namespace model
