#include "model/solver/storedfactor.hpp"

#include <algorithm>
#include <bit>

#include "model/common/blocks.hpp"
#include "model/common/reset.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/heldrhs.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/rowstore.hpp"

namespace model {

StoredFactor STORED_FACTOR;

namespace {

constexpr std::size_t NMAX = MFRNT;  // leading dimension of EQ

// The element just called, element N, differs from recorded element idx: the front of the
// recorded elements before it is rebuilt, and the element assembled and eliminated afresh.
void go_on_afresh(StoredFactor& stored, std::size_t idx, int32_t N, FrontPass& c) {
    // The element's matrix is in ESTIFM; the replay writes ESTIFM and NCN.
    float estifm[MEU * MEU];
    const int32_t ncn = BLK1.NCN;
    std::copy_n(BLKEST.ESTIFM.data(), MEU * MEU, estifm);
    stored.replay(idx, c.front, c.nps, c.nblk);
    BLK1.NCN = ncn;
    std::copy_n(estifm, MEU * MEU, BLKEST.ESTIFM.data());
    set_element_equations(N);
    c.assemble(N, &stored);
}

}  // namespace

bool StoredFactor::serves(int32_t pass, int32_t step) const {
    return made_.valid && made_.pass == pass && made_.step == step && made_.neq == BLK1.NSZF;
}

void StoredFactor::forget() {
    made_ = FactorOwner{};
    complete_ = false;
    reused_ = false;
    reset_solve_cache();
}

bool StoredFactor::may_serve() const {
    if (!complete_ || !tuned::reuse_factorisation() || setting_ != tuned::setting()) return false;
    if (ne_ != BLK1.NE || nszf_ != BLK1.NSZF || words_ != buffer_words()) return false;
    return std::equal(lastel_.begin(), lastel_.end(), &BLKSOL.LASTEL(1));
}

bool StoredFactor::matches(std::size_t idx) const {
    const int ncn = BLK1.NCN;
    if (ncn_[idx] != ncn) return false;
    const int32_t* nk = nk_.data() + nk_at_[idx];
    for (int j = 1; j <= ncn; ++j)
        if (BLKELM.NK(j) != nk[j - 1]) return false;
    const uint32_t* est = est_.data() + est_at_[idx];
    for (int b = 1; b <= ncn; ++b)
        for (int a = 1; a <= ncn; ++a)
            if (std::bit_cast<uint32_t>(BLKEST.ESTIFM(a, b)) != *est++) return false;
    return true;
}

void StoredFactor::reduce(std::size_t idx, int32_t& m, int32_t& ipt, int32_t nqg) const {
    for (int32_t n = 0; n < nelim_[idx]; ++n) {
        ++m;
        reduce_rhs_with_stored(m, ipt, nqg);
        ipt += BLKBUF.LCOLB(m);
    }
}

Followed StoredFactor::follow(FrontPass& c) {
    std::size_t idx = 0;
    int32_t m = 0, ipt = 0;
    int32_t i = 1;
    // A direct pass hands the right-hand sides of the matched elements to the companion thread,
    // which adds and reduces them in the row store while the pass goes on; where the pass stops
    // following they go back to R1.
    HeldReduction held(*this, c.elements, c.nqg);
    for (; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (idx >= elements() || element(idx) != N) break;
        c.call(N);
        if (!matches(idx)) {
            // The element's own right-hand sides are added, as its call added them.
            held.back_to_r1(idx, N);
            go_on_afresh(*this, idx, N, c);
            return Followed{false, i + 1, false};
        }
        if (held.active()) held.keep(idx);
        else reduce(idx, m, ipt, c.nqg);
        ++idx;
    }
    if (idx == elements() && (i > BLK1.NE || BLKNOD.ELORD(i) == 0)) {
        held.finish(idx);
        c.front = restore();
        return Followed{true, i, held.active()};
    }
    held.back_to_r1(idx, 0);
    replay(idx, c.front, c.nps, c.nblk);
    return Followed{false, i, false};
}

void StoredFactor::start_record() {
    complete_ = false;
    elem_.clear();
    ncn_.clear();
    nk_at_.clear();
    est_at_.clear();
    nk_.clear();
    est_.clear();
    nelim_.clear();
    maxncn_ = 0;
}

void StoredFactor::record(int32_t N) {
    const int ncn = BLK1.NCN;
    elem_.push_back(N);
    ncn_.push_back(ncn);
    nk_at_.push_back(nk_.size());
    est_at_.push_back(est_.size());
    for (int j = 1; j <= ncn; ++j) nk_.push_back(BLKELM.NK(j));
    for (int b = 1; b <= ncn; ++b)
        for (int a = 1; a <= ncn; ++a) est_.push_back(std::bit_cast<uint32_t>(BLKEST.ESTIFM(a, b)));
    maxncn_ = std::max(maxncn_, ncn);
}

void StoredFactor::replay(std::size_t matched, Front& f, int32_t nps, int32_t& nblk) {
    complete_ = false;
    BLKBUF.NEQB = 0;
    BLKBUF.IPT = 0;
    maxncn_ = 0;
    for (std::size_t idx = 0; idx < matched; ++idx) {
        const int ncn = ncn_[idx];
        maxncn_ = std::max(maxncn_, ncn);
        BLK1.NCN = ncn;
        const int32_t* nk = nk_.data() + nk_at_[idx];
        for (int j = 1; j <= ncn; ++j) BLKELM.NK(j) = nk[j - 1];
        const uint32_t* est = est_.data() + est_at_[idx];
        for (int b = 1; b <= ncn; ++b)
            for (int a = 1; a <= ncn; ++a) BLKEST.ESTIFM(a, b) = std::bit_cast<float>(*est++);
        assemble_element(elem_[idx], f);
        eliminate_summed(f, 0, false, nps, nblk);
    }
    elem_.resize(matched);
    ncn_.resize(matched);
    nelim_.resize(matched);
    if (matched < nk_at_.size()) {
        nk_.resize(nk_at_[matched]);
        est_.resize(est_at_[matched]);
    }
    nk_at_.resize(matched);
    est_at_.resize(matched);
}

void StoredFactor::close_record(const Front& f) {
    const auto& B = BLKBUF;
    ne_ = BLK1.NE;
    nszf_ = BLK1.NSZF;
    words_ = buffer_words();
    const std::size_t neq = std::size_t(std::max<int32_t>(nszf_, 0));
    lastel_.assign(&BLKSOL.LASTEL(1), &BLKSOL.LASTEL(1) + neq);
    end_ = f;
    neqb_ = B.NEQB;
    ipt_ = B.IPT;
    maxw_ = 0;
    for (int32_t m = 1; m <= B.NEQB; ++m) maxw_ = std::max(maxw_, int(B.LCOLB(m)));
    nloc_.assign(BLKSOL.NLOC.data(), BLKSOL.NLOC.data() + neq);
    const std::size_t w = std::size_t(f.lcmax);
    eq_.resize(w * w);
    for (std::size_t j = 0; j < w; ++j) std::copy_n(BLKFRN.EQ.data() + j * NMAX, w, eq_.data() + j * w);
    std::copy_n(BLKFRN.LHED.data(), w, lhed_);
    std::copy_n(BLKFRN.ROWP.data(), maxw_, rowp_);
    std::copy_n(BLKFRN.COLP.data(), maxw_, colp_);
    std::copy_n(BLKELM.LDST.data(), maxncn_, ldst_);
    lpiv_ = BLKFRN.LPIV;
    pivot_ = BLKFRN.PIVOT;
    complete_ = true;
    setting_ = tuned::setting();
}

Front StoredFactor::restore() const {
    const std::size_t w = std::size_t(end_.lcmax);
    for (std::size_t j = 0; j < w; ++j) std::copy_n(eq_.data() + j * w, w, BLKFRN.EQ.data() + j * NMAX);
    std::copy_n(lhed_, w, BLKFRN.LHED.data());
    std::copy_n(rowp_, maxw_, BLKFRN.ROWP.data());
    std::copy_n(colp_, maxw_, BLKFRN.COLP.data());
    std::copy_n(ldst_, maxncn_, BLKELM.LDST.data());
    std::copy(nloc_.begin(), nloc_.end(), BLKSOL.NLOC.data());
    BLKFRN.LPIV = lpiv_;
    BLKFRN.PIVOT = pivot_;
    BLKBUF.NEQB = neqb_;
    BLKBUF.IPT = ipt_;
    return end_;
}

void StoredFactor::back_substitute(int32_t nszf, int32_t nqg, bool loaded) {
    if (!loaded) rowstore::load(nszf, nqg);
    rowstore::back_substitute(nszf, nqg);
    rowstore::store(nszf, nqg);
}

}  // namespace model
