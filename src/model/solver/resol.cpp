#include "model/solver/resol.hpp"

#include <algorithm>
#include <string_view>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/elapsed.hpp"
#include "model/solver/elempass.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/front.hpp"
#include "model/solver/keptfactor.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

constexpr int32_t NMAX = int32_t(MFRNT);

// Whether the factorisation in memory may serve pass nps for the step it asks to re-use.
bool factor_is_usable(int32_t nps, int32_t iresl) {
    if (!KEPT_FACTOR.serves(nps, iresl)) return false;
    // Within the saved-step table the recorded block must be the one in memory.
    if (iresl >= 1 && iresl <= int32_t(MSAVST)) return BLKXYZ.NBLKS == BLKSAV.NRECL(iresl, nps);
    return true;
}

// Whether the reduction of equations 1..nszf reads no further buffer block: the words before
// each equation stay below the block's last front, and no equation lies beyond a block.
bool fits_one_block(int32_t nszf, int32_t words) {
    if (nszf > int32_t(MEQ)) return false;
    int32_t ipt = 0;
    for (int32_t m = 1; m <= nszf; ++m) {
        if (ipt >= words - NMAX) return false;
        ipt += BLKBUF.LCOLB(m);
    }
    return true;
}

}  // namespace

void RESOL(int32_t& MODE) {
    static const io::Format timing("20X,A32,F10.3");

    float t_entry = 0.0f;
    ELAPSED(t_entry);
    BLK1.IBUFU = BUFFER_CHANNEL;
    auto& B = BLKBUF;
    B.NEQB = 0;
    B.MXEQ = int32_t(MEQ);
    int32_t nps = BLKCON.NPS;
    const int32_t iresl = BLKSAV.IRESL(nps);
    int32_t block = 1;
    float t_el0 = 0.0f;
    ELAPSED(t_el0);

    ElementPass elements(MODE);
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        int32_t N = BLKNOD.ELORD(i);
        if (N == 0) {
            io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("nell="), i, std::string_view("n="), int32_t(0)});
            continue;
        }
        if (BLKNOD.IMAT(N) <= 0) continue;
        elements.call(N);
    }
    float t_el1 = 0.0f;
    ELAPSED(t_el1);

    if (!factor_is_usable(nps, iresl)) XRED(BLK1.IBUFU, block, nps);

    const int32_t nszf = BLK1.NSZF;
    const int32_t nqg = BLKCON.NQG;
    const int32_t words = buffer_words();
    // The reduction and the back-substitution work on the row store (all members of an
    // equation side by side); each value sees the same operations in the same order as in R1.
    rowstore::load(nszf, nqg);
    if (fits_one_block(nszf, words)) {
        B.IPT = rowstore::reduce(1, nszf, 0, nszf, nqg);
        B.NEQB = std::max<int32_t>(nszf, 0);
    } else {
        int32_t ipt = 0;
        for (int32_t m = 1; m <= nszf; ++m) {
            if (ipt >= words - NMAX || m > int32_t(MEQ)) {
                rowstore::store(nszf, nqg);
                XRED(BLK1.IBUFU, block, nps);
            }
            const int lcol = B.LCOLB(m);
            rowstore::reduce(m, m, ipt, nszf, nqg);
            ipt += lcol;
            B.NEQB = m;
        }
        B.IPT = ipt;
    }

    const int lout = BLK1.LOUT;
    float t_now = 0.0f;
    ELAPSED(t_now);
    io::write(lout, timing, io::Items{std::string_view("TIME IN FORWARD SECTION OF RESOL"), t_now - t_entry});
    io::write(lout, timing, io::Items{std::string_view("TOTAL TIME IN   ELEMENTS        "), t_el1 - t_el0});

    rowstore::back_substitute(nszf, nqg);
    rowstore::store(nszf, nqg);
}

}  // namespace model
