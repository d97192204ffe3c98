#include "model/solver/front.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/input/elapsed.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/parallel/elempass.hpp"
#include "model/solver/parallel/workers.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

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
    ElementPass elements;
    bool rows_loaded = false;  // the right-hand sides are in the row store
};

// Calls the element routine of element N, adding its time to the element-time sum, and sets
// the element's signed equations.
void call_element(int32_t N, Call& c) {
    float ta = 0.0f, tb = 0.0f;
    ELAPSED(ta);
    c.elements.call(N);
    ELAPSED(tb);
    c.t_elements += tb - ta;
    set_element_equations(N);
}

// Assembles the element just called and eliminates what it completes, recording both.
void assemble_and_record(int32_t N, Call& c) {
    STORED_FACTOR.record(N);
    assemble_element(N, c.front);
    STORED_FACTOR.record_eliminations(eliminate_summed(c.front, c.nqg, true, c.nps, c.nblk));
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
                  io::Items{std::string_view("  CREATING BUFFER FILE  NRECL("), icyc, std::string_view(","), nps,
                            std::string_view(") ="), rec});
    } else if (mode == 1) {
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = NBLK0 + 1;
    } else {
        XWRT(BLK1.IBUFU, nblk, nps);  // the factorisation of this step would be rewritten
    }
}

// The right-hand sides of the elements a direct pass has followed (matched), held back in the
// order of the calls: each element's `F`, member by member.
class HeldRhs {
public:
    HeldRhs(std::size_t elements, int max_nodes, int32_t nqg)
        : stride_(std::size_t(max_nodes) * std::size_t(std::max<int32_t>(nqg, 0))), f_(space()), ncn_(nodes()) {
        // Each slot is written before it is read: the space of earlier calls is reused as it is.
        if (f_.size() < elements * stride_) f_.resize(elements * stride_);
        if (ncn_.size() < elements) ncn_.resize(elements);
    }

    // Holds the element just called, recorded element idx (its NCN is the recorded one).
    void keep(std::size_t idx, int32_t nqg) {
        const int n = BLK1.NCN;
        ncn_[idx] = n;
        float* f = f_.data() + idx * stride_;
        for (int32_t K = 1; K <= nqg; ++K)
            for (int j = 1; j <= n; ++j) *f++ = BLKEST.F(j, K);
    }
    // Adds held element idx (recorded element N) into the rows.
    void add(std::size_t idx, int32_t N, int32_t nqg) const {
        scatter_rhs(N, rowstore::target(nqg), ncn_[idx], f_.data() + idx * stride_, std::size_t(ncn_[idx]), nqg);
    }

private:
    static std::vector<float>& space() {
        static std::vector<float> f;
        return f;
    }
    static std::vector<int>& nodes() {
        static std::vector<int> n;
        return n;
    }
    std::size_t stride_;
    std::vector<float>& f_;
    std::vector<int>& ncn_;
};

// The companion's part of following: each held element's right-hand sides added into the rows,
// then reduced with the stored equations that followed it, in the order of the calls, as the
// elimination did (each value sees the same operations as in R1).
void reduce_held(Relay& relay, const HeldRhs& held, int32_t nqg) {
    const StoredFactor& stored = STORED_FACTOR;
    int32_t m = 0, ipt = 0;
    for (int32_t idx = 0; relay.await(idx); ++idx) {
        held.add(std::size_t(idx), stored.element(std::size_t(idx)), nqg);
        const int32_t n = stored.eliminations(std::size_t(idx));
        if (n > 0) {
            ipt = rowstore::reduce_dropping(m + 1, m + n, ipt, nqg);
            m += n;
        }
    }
}

// The element loop while the call's elements give the inputs of the stored factorisation: each
// element routine is called as in a full elimination and its inputs compared bit for bit with
// the recorded ones; the right-hand sides are reduced with the stored equations that followed
// it. Returns true when every element matched (the stored factorisation is this call's). At the
// first element that differs, the front of the elements before it is rebuilt, the element is
// assembled and eliminated afresh, and `from` is the position of ELORD to go on from.
bool follow_stored(Call& c, int32_t& from) {
    StoredFactor& stored = STORED_FACTOR;
    std::size_t idx = 0;
    int32_t m = 0, ipt = 0;
    int32_t i = 1;
    // A direct pass hands the right-hand sides of the matched elements to the companion thread,
    // which adds and reduces them in the row store while the pass goes on; where the pass stops
    // following they go back to R1.
    const int32_t nszf = BLK1.NSZF;
    const bool rows = c.elements.direct();
    HeldRhs held(rows ? stored.elements() : 0, stored.max_nodes(), c.nqg);
    Relay relay;
    if (rows) {
        rowstore::load(nszf, c.nqg);
        c.elements.set_target(RhsTarget{});
        relay.start([&held, nqg = c.nqg](Relay& r) { reduce_held(r, held, nqg); });
    }
    // Ends the companion's part after the matched elements, the element just called (not
    // matched) added when `called`, and puts the rows in R1.
    const auto back_to_r1 = [&](bool called, int32_t N) {
        if (!rows) return;
        relay.finish(int32_t(idx));
        if (called) scatter_rhs(N, rowstore::target(c.nqg));
        rowstore::store(nszf, c.nqg);
        c.elements.set_target(r1_target());
    };
    for (; i <= BLK1.NE; ++i) {
        int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (idx >= stored.elements() || stored.element(idx) != N) break;
        call_element(N, c);
        if (!stored.matches(idx)) {
            // The element's own right-hand sides are added, as its call added them.
            back_to_r1(true, N);
            // The element's matrix is in ESTIFM; the replay writes ESTIFM and NCN.
            float estifm[MEU * MEU];
            const int32_t ncn = BLK1.NCN;
            std::copy_n(BLKEST.ESTIFM.data(), MEU * MEU, estifm);
            stored.replay(idx, c.front, c.nps, c.nblk);
            BLK1.NCN = ncn;
            std::copy_n(estifm, MEU * MEU, BLKEST.ESTIFM.data());
            set_element_equations(N);
            assemble_and_record(N, c);
            from = i + 1;
            return false;
        }
        if (rows) {
            held.keep(idx, c.nqg);
            relay.publish(int32_t(idx + 1));
        } else {
            stored.reduce(idx, m, ipt, c.nqg);
        }
        ++idx;
    }
    if (idx == stored.elements() && (i > BLK1.NE || BLKNOD.ELORD(i) == 0)) {
        relay.finish(int32_t(idx));
        c.rows_loaded = rows;
        return true;
    }
    back_to_r1(false, 0);
    stored.replay(idx, c.front, c.nps, c.nblk);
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

void FRONT(int32_t& MODE, ElementRoutine element) {
    float t_entry = 0.0f;
    ELAPSED(t_entry);
    StoredFactor& stored = STORED_FACTOR;
    auto& B = BLKBUF;
    B.NEQB = 0;
    B.IPT = 0;
    B.MXEQ = int32_t(MEQ);
    stored.set_owner(FactorOwner{});
    stored.set_last_reused(false);

    Call c{MODE, BLKCON.NPS, BLKCON.NQG, NBLK0, 0.0f, Front{}, ElementPass(MODE, element), false};
    const int32_t icyc = BLK1.ICYC;
    note_buffer_block(MODE, c.nps, icyc, c.nblk);

    const int32_t nszf = BLK1.NSZF;
    std::fill_n(BLKSOL.NLOC.data(), std::max<int32_t>(nszf, 0), 0);

    // Assembly and elimination, element by element in the order ELORD; an entry 0 ends it.
    int32_t from = 1;
    bool reused = false;
    if (stored.may_serve()) {
        reused = follow_stored(c, from);
        if (reused) c.front = stored.restore();
    } else {
        stored.start_record();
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
    stored.set_owner(FactorOwner{true, c.nps, icyc, B.NEQB});
    if (!reused) stored.close_record(c.front);
    stored.set_last_reused(reused);

    StoredFactor::back_substitute(nszf, c.nqg, c.rows_loaded);
}

}  // namespace model
