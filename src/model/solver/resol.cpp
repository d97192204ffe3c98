#include "model/solver/resol.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/input/elapsed.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/elempass.hpp"
#include "model/solver/parallel/workers.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

constexpr int32_t NMAX = int32_t(MFRNT);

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

// Whether `order` holds the active elements of the loop, in its order.
bool is_loop_order(const std::vector<int32_t>& order) {
    std::size_t k = 0;
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0 || BLKNOD.IMAT(N) <= 0) continue;
        if (k == order.size() || order[k] != N) return false;
        ++k;
    }
    return k == order.size();
}

// For each stored equation m = 1..nszf, the element calls of the order after which every row
// of its stored front has all its element contributions; kept in SOLVE_CACHE and made again
// when the stored equations or what the elements add to change.
const std::vector<int32_t>& rows_complete_after(const std::vector<int32_t>& order, int32_t nszf) {
    SolveCache& cache = SOLVE_CACHE;
    std::vector<int32_t>& need = cache.rows_need;
    // The elements of a direct pass are COEF2's, of at most 8 nodes.
    constexpr int NODES = 8;
    std::vector<int32_t> last(std::size_t(nszf) + 1, 0);
    for (std::size_t p = 0; p < order.size(); ++p)
        for (int j = 1; j <= NODES; ++j) {
            const int32_t n = BLKNOD.NOP(order[p], j);
            if (n == 0) continue;
            const int32_t eq = BLKNOD.NBC(n < 0 ? -n : n);
            if (eq > 0 && eq <= nszf) last[std::size_t(eq)] = int32_t(p) + 1;
        }
    if (cache.rows_generation == cache.buffer_generation && last == cache.rows_last_call) return need;
    const auto& B = BLKBUF;
    need.assign(std::size_t(nszf) + 1, 0);
    int32_t ipt = 0;
    for (int32_t m = 1; m <= nszf; ++m) {
        const int32_t lcol = B.LCOLB(m);
        int32_t latest = 0;
        for (int32_t t = 1; t <= lcol; ++t) {
            const int32_t h = B.HDRB(ipt + t);
            if (h != 0) latest = std::max(latest, last[std::size_t(h < 0 ? -h : h)]);
        }
        need[std::size_t(m)] = latest;
        ipt += lcol;
    }
    cache.rows_last_call = std::move(last);
    cache.rows_generation = cache.buffer_generation;
    return need;
}

// The companion's reduction: equations 1..nszf in turn, each once its rows are complete.
// Returns the word after the last.
int32_t reduce_when_complete(Relay& relay, const std::vector<int32_t>& need, int32_t nszf, int32_t nqg) {
    int32_t ipt = 0;
    for (int32_t m = 1; m <= nszf;) {
        const int32_t needed = need[std::size_t(m)];
        if (needed > relay.ready() && !relay.await(needed - 1) && relay.abandoned()) return ipt;
        const int32_t ready = relay.ready();
        int32_t last = m;
        while (last < nszf && need[std::size_t(last) + 1] <= ready) ++last;
        ipt = rowstore::reduce(m, last, ipt, nszf, nqg);
        m = last + 1;
    }
    return ipt;
}

// The forward reduction after the element loop: the stored equations 1..nszf in turn, on the
// row store. Where an equation would have to be read from a buffer file, XRED (block, pass nps)
// stops the run.
void reduce_after_loop(int32_t nszf, int32_t nqg, int32_t words, int32_t& block, int32_t& nps) {
    auto& B = BLKBUF;
    rowstore::load(nszf, nqg);
    if (fits_one_block(nszf, words)) {
        B.IPT = rowstore::reduce(1, nszf, 0, nszf, nqg);
        B.NEQB = std::max<int32_t>(nszf, 0);
        return;
    }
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

}  // namespace

bool factor_is_usable(int32_t nps, int32_t iresl) {
    if (!STORED_FACTOR.serves(nps, iresl)) return false;
    // Within the saved-step table the recorded block must be the one in memory.
    if (iresl >= 1 && iresl <= int32_t(MSAVST)) return BLKXYZ.NBLKS == BLKSAV.NRECL(iresl, nps);
    return true;
}

void RESOL(int32_t& MODE, ElementRoutine element) {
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
    const bool usable = factor_is_usable(nps, iresl);
    const int32_t nszf = BLK1.NSZF;
    const int32_t nqg = BLKCON.NQG;
    const int32_t words = buffer_words();
    float t_el0 = 0.0f;
    ELAPSED(t_el0);

    // A direct pass over every element of the loop adds the element right-hand sides into the
    // row store, and the companion thread reduces each stored equation as soon as its rows have
    // all their element contributions; each value sees the same operations in the same order
    // as when the reduction follows the loop.
    ElementPass elements(MODE, element);
    const bool overlap = usable && elements.direct() && is_loop_order(elements.order()) && fits_one_block(nszf, words);
    Relay relay;
    int32_t reduced_to = 0;
    if (overlap) {
        rowstore::load(nszf, nqg);
        elements.set_target(rowstore::target(nqg));
        const std::vector<int32_t>& need = rows_complete_after(elements.order(), nszf);
        relay.start(
            [&need, &reduced_to, nszf, nqg](Relay& r) { reduced_to = reduce_when_complete(r, need, nszf, nqg); });
    }
    int32_t calls = 0;
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        int32_t N = BLKNOD.ELORD(i);
        if (N == 0) {
            io::write_free(io::CONSOLE_OUT,
                           io::Items{std::string_view("nell="), i, std::string_view("n="), int32_t(0)});
            continue;
        }
        if (BLKNOD.IMAT(N) <= 0) continue;
        elements.call(N);
        if (overlap) relay.publish(++calls);
    }
    float t_el1 = 0.0f;
    ELAPSED(t_el1);

    if (!usable) XRED(BLK1.IBUFU, block, nps);

    // The reduction and the back-substitution work on the row store (all members of an
    // equation side by side); each value sees the same operations in the same order as in R1.
    if (overlap) {
        relay.finish(calls);
        B.IPT = reduced_to;
        B.NEQB = std::max<int32_t>(nszf, 0);
    } else {
        reduce_after_loop(nszf, nqg, words, block, nps);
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
