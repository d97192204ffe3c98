#include "model/solver/parallel/accelerator.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "model/common/blocks.hpp"
#include "model/input/elapsed.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/element_pass.hpp"
#include "model/solver/parallel/held_reduction.hpp"
#include "model/solver/parallel/relay.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/resol.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/solvecache.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

constexpr int32_t NMAX = int32_t(MFRNT);

// Where following the stored factorisation left a FRONT call.
struct Followed {
    bool whole = false;        // every element matched: the stored factorisation is the call's
    int32_t from = 1;          // else the position of ELORD the element loop goes on from
    bool rows_loaded = false;  // the right-hand sides are in the row store
};

// The element loop of one FRONT call: its element pass and its steps.
struct FrontPass {
    ElementPass& elements;
    FrontCall& call;

    // Calls the element routine of element N through the pass (timed, NK set).
    void call_element(int32_t N) {
        call.call(N, [this, N] { elements.call(N); });
    }
    // Assembles the element just called, element N, and eliminates what it completes; adds
    // both to the record.
    void assemble(int32_t N, StoredFactor& record) {
        record.record(N);
        record.record_eliminations(call.assemble(N));
    }
};

// The element just called, element N, differs from recorded element idx: the front of the
// recorded elements before it is rebuilt, and the element assembled and eliminated afresh.
void go_on_afresh(StoredFactor& stored, std::size_t idx, int32_t N, FrontPass& c) {
    // The element's matrix is in ESTIFM; the replay writes ESTIFM and NCN.
    float estifm[MEU * MEU];
    const int32_t ncn = BLK1.NCN;
    std::copy_n(BLKEST.ESTIFM.data(), MEU * MEU, estifm);
    stored.replay(idx, c.call.front, c.call.nps, c.call.nblk);
    BLK1.NCN = ncn;
    std::copy_n(estifm, MEU * MEU, BLKEST.ESTIFM.data());
    set_element_equations(N);
    c.assemble(N, stored);
}

// The element loop of FRONT call c while its elements give the recorded inputs (may_serve
// first): each element routine is called as in a full elimination and its inputs compared bit
// for bit with the recorded ones; the right-hand sides are reduced with the stored equations
// that followed it. When every element matched, the front is put back as the recorded forward
// section left it. At the first element that differs, the front of the elements before it is
// rebuilt and the element assembled and eliminated afresh, and the record goes on with the
// elements of the call.
Followed follow(StoredFactor& stored, FrontPass& c) {
    std::size_t idx = 0;
    int32_t m = 0, ipt = 0;
    int32_t i = 1;
    // A direct pass hands the right-hand sides of the matched elements to the companion thread,
    // which adds and reduces them in the row store while the pass goes on; where the pass stops
    // following they go back to R1.
    HeldReduction held(stored, c.elements, c.call.nqg);
    for (; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (idx >= stored.elements() || stored.element(idx) != N) break;
        c.call_element(N);
        if (!stored.matches(idx)) {
            // The element's own right-hand sides are added, as its call added them.
            held.back_to_r1(idx, N);
            go_on_afresh(stored, idx, N, c);
            return Followed{false, i + 1, false};
        }
        if (held.active()) held.keep(idx);
        else stored.reduce(idx, m, ipt, c.call.nqg);
        ++idx;
    }
    if (idx == stored.elements() && (i > BLK1.NE || BLKNOD.ELORD(i) == 0)) {
        held.finish(idx);
        // The debug builds eliminate afresh and compare (the inputs a record leaves out).
        assert(stored.same_afresh(c.call.nps) && "the stored factorisation is what a fresh elimination gives");
        c.call.front = stored.restore();
        return Followed{true, i, held.active()};
    }
    held.back_to_r1(idx, 0);
    stored.replay(idx, c.call.front, c.call.nps, c.call.nblk);
    return Followed{false, i, false};
}

// Assembly and elimination, element by element in the order ELORD from position `from` on,
// recorded; an entry 0 ends it, an element of material 0 or below is skipped.
void assemble_from(FrontPass& c, int32_t from, StoredFactor& record) {
    for (int32_t i = from; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        c.call_element(N);
        c.assemble(N, record);
    }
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

bool Accelerator::takes() { return tuned::use_tuned(); }

void Accelerator::forgo_front() {
    StoredFactor& stored = STORED_FACTOR;
    stored.set_last_reused(false);
    stored.start_record();
}

void Accelerator::front(int32_t& MODE, ElementRoutine element) {
    StoredFactor& stored = STORED_FACTOR;
    stored.set_last_reused(false);
    FrontCall call = front_entry(MODE);
    ElementPass elements(MODE, element);
    FrontPass c{elements, call};

    // The elimination is recorded, and a call whose elements give the recorded inputs follows
    // the stored factorisation as far as they do. A call that eliminates afresh overwrites the
    // buffer: the old record no longer describes it.
    Followed followed;
    if (stored.may_serve()) followed = follow(stored, c);
    else stored.start_record();
    if (!followed.whole) assemble_from(c, followed.from, stored);

    front_end(call);
    if (!followed.whole) stored.close_record(call.front);
    stored.set_last_reused(followed.whole);

    // The back-substitution on the row store: each value sees the operations of the one on R1.
    const int32_t nszf = BLK1.NSZF;
    if (!followed.rows_loaded) rowstore::load(nszf, call.nqg);
    rowstore::back_substitute_and_store(nszf, call.nqg);
}

void Accelerator::resol(int32_t& MODE, ElementRoutine element) {
    ResolCall r = resol_entry();
    const int32_t nszf = r.nszf;
    const int32_t nqg = r.nqg;
    const int32_t words = buffer_words();

    // A direct pass over every element of the loop adds the element right-hand sides into the
    // row store, and the companion thread reduces each stored equation as soon as its rows have
    // all their element contributions; each value sees the same operations in the same order
    // as when the reduction follows the loop.
    ElementPass elements(MODE, element);
    const bool overlap =
        r.usable && elements.direct() && is_loop_order(elements.order()) && fits_one_block(nszf, words);
    // Before the relay: on a stop during the element loop the relay's end waits for its job,
    // which writes the count.
    int32_t reduced_to = 0;
    Relay relay;
    if (overlap) {
        rowstore::load(nszf, nqg);
        elements.set_target(rowstore::target(nqg));
        const std::vector<int32_t>& need = rows_complete_after(elements.order(), nszf);
        relay.start(
            [&need, &reduced_to, nszf, nqg](Relay& rl) { reduced_to = reduce_when_complete(rl, need, nszf, nqg); });
    }
    int32_t calls = 0;
    resol_elements([&elements, &relay, &calls, overlap](int32_t N) {
        elements.call(N);
        if (overlap) relay.publish(++calls);
    });
    float t_el1 = 0.0f;
    ELAPSED(t_el1);
    resol_check(r);

    // The reduction and the back-substitution work on the row store (all members of an
    // equation side by side); each value sees the same operations in the same order as in R1.
    auto& B = BLKBUF;
    if (overlap) {
        relay.finish(calls);
        B.IPT = reduced_to;
        B.NEQB = std::max<int32_t>(nszf, 0);
    } else {
        reduce_after_loop(nszf, nqg, words, r.block, r.nps);
    }
    list_resol_section(r, t_el1);
    rowstore::back_substitute_and_store(nszf, nqg);
}

}  // namespace model
