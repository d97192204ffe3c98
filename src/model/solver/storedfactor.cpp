/*
 * Keeps a bit-for-bit record of what an elimination read and left, so that a later forward section
 * can be tested against it. start_record empties the record, record appends an element's equations
 * and matrix, and close_record adds the final front and marks it complete. may_serve tests the
 * problem-wide inputs and matches one element; reduce then follows the stored equations for the
 * right-hand side, while replay eliminates a matching prefix again. Current values are read from
 * and written to the global blocks (BLK1, BLKBUF, BLKFRN and others), so the calls depend on what
 * those hold.
 */
#include "model/solver/storedfactor.hpp"

#include <algorithm>
#include <bit>

#include "model/common/blocks.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/solvecache.hpp"

namespace model {

namespace {

constexpr std::size_t NMAX = MFRNT;  // leading dimension of EQ

}  // namespace

// The equation count must equal the present NSZF, so a factorisation of a system of another size
// is refused even when pass and step agree.
bool StoredFactor::serves(int32_t pass, int32_t step) const {
    return s_.made.valid && s_.made.pass == pass && s_.made.step == step && s_.made.neq == BLK1.NSZF;
}

// Clears the flags and leaves the recorded vectors in place; with complete false may_serve refuses
// them, and start_record empties them.
void StoredFactor::forget() {
    s_.made = FactorOwner{};
    s_.complete = false;
    s_.reused = false;
    reset_solve_cache();
}

// Compares what holds for the whole problem; the elements themselves are left to matches. NSZF is
// tested before LASTEL so that the recorded list and the current one have the same length when
// compared.
bool StoredFactor::may_serve() const {
    if (!s_.complete || !tuned::reuse_factorisation() || s_.setting != tuned::setting()) return false;
    if (s_.ne != BLK1.NE || s_.nszf != BLK1.NSZF || s_.words != buffer_words()) return false;
    return std::equal(s_.lastel.begin(), s_.lastel.end(), &BLKSOL.LASTEL(1));
}

namespace {

// Whether columns 1..NCN (or ncn) of ESTIFM, rows 1..NCN, hold the words at est, column after
// column; the usual node counts compare columns of a fixed length, word by word without a
// branch.
template <int NCN>
bool same_matrix(const uint32_t* est, int ncn) {
    // NCN 0 stands for a size known only at run time, taken from ncn.
    const int n = NCN > 0 ? NCN : ncn;
    uint32_t differ = 0;
    for (int b = 1; b <= n; ++b, est += n) {
        const float* col = BLKEST.ESTIFM.column(b);
        // Gathers differing bits instead of comparing floats: 0.0f and -0.0f differ in the sign
        // bit and count as a change, while a NaN matches the same NaN.
        for (int a = 0; a < n; ++a) differ |= std::bit_cast<uint32_t>(col[a]) ^ est[a];
    }
    return differ == 0;
}

}  // namespace

// Tests the element now in BLK1, BLKELM and BLKEST against recorded element idx, which must exist.
// The node count goes first because it sets how many recorded words the later comparisons read.
bool StoredFactor::matches(std::size_t idx) const {
    const int ncn = BLK1.NCN;
    if (s_.ncn[idx] != ncn) return false;
    const int32_t* nk = s_.nk.data() + s_.nk_at[idx];
    for (int j = 1; j <= ncn; ++j)
        if (BLKELM.NK(j) != nk[j - 1]) return false;
    const uint32_t* est = s_.est.data() + s_.est_at[idx];
    switch (ncn) {
        case 8: return same_matrix<8>(est, ncn);
        case 6: return same_matrix<6>(est, ncn);
        default: return same_matrix<0>(est, ncn);
    }
}

// m and ipt are the caller's cursors and run on from element to element, so elements must be taken
// in recorded order. From m = 0, ipt = 0 with stored lengths 5 and 4, equation 1 is reduced at
// offset 0 and equation 2 at 5, leaving m = 2, ipt = 9.
void StoredFactor::reduce(std::size_t idx, int32_t& m, int32_t& ipt, int32_t nqg) const {
    for (int32_t n = 0; n < s_.nelim[idx]; ++n) {
        ++m;
        reduce_rhs_with_stored(m, ipt, nqg);
        ipt += BLKBUF.LCOLB(m);
    }
}

void StoredFactor::start_record() {
    s_.complete = false;
    s_.elem.clear();
    s_.ncn.clear();
    s_.nk_at.clear();
    s_.est_at.clear();
    s_.nk.clear();
    s_.est.clear();
    s_.nelim.clear();
    s_.maxncn = 0;
}

void StoredFactor::record(int32_t N) {
    const int ncn = BLK1.NCN;
    s_.elem.push_back(N);
    s_.ncn.push_back(ncn);
    // The starts are taken before the words are appended. Elements of 8 and then 6 nodes get nk_at
    // 0 and 8, and est_at 0 and 64.
    s_.nk_at.push_back(s_.nk.size());
    s_.est_at.push_back(s_.est.size());
    for (int j = 1; j <= ncn; ++j) s_.nk.push_back(BLKELM.NK(j));
    for (int b = 1; b <= ncn; ++b)
        for (int a = 1; a <= ncn; ++a) s_.est.push_back(std::bit_cast<uint32_t>(BLKEST.ESTIFM(a, b)));
    s_.maxncn = std::max(s_.maxncn, ncn);
}

// Puts the recorded element back into the global blocks as if it had just been computed, then
// assembles and eliminates it. This overwrites NCN, NK and ESTIFM, so a caller that still needs
// the current element must save it.
void StoredFactor::eliminate_recorded(std::size_t idx, Front& f, int32_t nps, int32_t& nblk) const {
    const int ncn = s_.ncn[idx];
    BLK1.NCN = ncn;
    const int32_t* nk = s_.nk.data() + s_.nk_at[idx];
    for (int j = 1; j <= ncn; ++j) BLKELM.NK(j) = nk[j - 1];
    const uint32_t* est = s_.est.data() + s_.est_at[idx];
    for (int b = 1; b <= ncn; ++b)
        for (int a = 1; a <= ncn; ++a) BLKEST.ESTIFM(a, b) = std::bit_cast<float>(*est++);
    assemble_element(s_.elem[idx], f);
    eliminate_summed(f, 0, false, nps, nblk);
}

// Rebuilds the buffer and front f from the first `matched` recorded elements, then cuts the record
// to them so that recording can go on from there. matched must not exceed the recorded count.
void StoredFactor::replay(std::size_t matched, Front& f, int32_t nps, int32_t& nblk) {
    s_.complete = false;
    BLKBUF.NEQB = 0;
    BLKBUF.IPT = 0;
    // Recomputed over the kept prefix, since a larger element further on is dropped from the
    // record.
    s_.maxncn = 0;
    for (std::size_t idx = 0; idx < matched; ++idx) {
        s_.maxncn = std::max(s_.maxncn, s_.ncn[idx]);
        eliminate_recorded(idx, f, nps, nblk);
    }
    s_.elem.resize(matched);
    s_.ncn.resize(matched);
    s_.nelim.resize(matched);
    // The cut points must be read before nk_at and est_at shrink. With node counts 8, 6, 8 and
    // matched = 2, nk is cut to 14 entries and est to 100; when all elements match there is no
    // entry to read and nothing to cut.
    if (matched < s_.nk_at.size()) {
        s_.nk.resize(s_.nk_at[matched]);
        s_.est.resize(s_.est_at[matched]);
    }
    s_.nk_at.resize(matched);
    s_.est_at.resize(matched);
}

// Must run while the blocks still hold the end of the forward section, as the counters and front
// arrays are copied from them.
void StoredFactor::close_record(const Front& f) {
    const auto& B = BLKBUF;
    s_.ne = BLK1.NE;
    s_.nszf = BLK1.NSZF;
    s_.words = buffer_words();
    const std::size_t neq = std::size_t(std::max<int32_t>(s_.nszf, 0));
    s_.lastel.assign(&BLKSOL.LASTEL(1), &BLKSOL.LASTEL(1) + neq);
    s_.end_lcol = f.lcol;
    s_.end_lcmax = f.lcmax;
    s_.end_ishrk = f.ishrk;
    s_.neqb = B.NEQB;
    s_.ipt = B.IPT;
    s_.maxw = 0;
    // The longest stored equation bounds how much of ROWP and COLP is kept.
    for (int32_t m = 1; m <= B.NEQB; ++m) s_.maxw = std::max(s_.maxw, int(B.LCOLB(m)));
    s_.nloc.assign(BLKSOL.NLOC.data(), BLKSOL.NLOC.data() + neq);
    const std::size_t w = std::size_t(f.lcmax);
    s_.eq.resize(w * w);
    // Packs the block: column j starts at j * NMAX in EQ but at j * w in the copy.
    for (std::size_t j = 0; j < w; ++j) std::copy_n(BLKFRN.EQ.data() + j * NMAX, w, s_.eq.data() + j * w);
    std::copy_n(BLKFRN.LHED.data(), w, s_.lhed);
    std::copy_n(BLKFRN.ROWP.data(), s_.maxw, s_.rowp);
    std::copy_n(BLKFRN.COLP.data(), s_.maxw, s_.colp);
    std::copy_n(BLKELM.LDST.data(), s_.maxncn, s_.ldst);
    s_.lpiv = BLKFRN.LPIV;
    s_.pivot = BLKFRN.PIVOT;
    s_.complete = true;
    s_.setting = tuned::setting();
}

// The reverse of close_record, using the same lengths. Entries beyond them keep their present
// values, and the stored equations' words are not touched; NEQB and IPT are set again because a
// back-substitution moves them.
Front StoredFactor::restore() const {
    const std::size_t w = std::size_t(s_.end_lcmax);
    for (std::size_t j = 0; j < w; ++j) std::copy_n(s_.eq.data() + j * w, w, BLKFRN.EQ.data() + j * NMAX);
    std::copy_n(s_.lhed, w, BLKFRN.LHED.data());
    std::copy_n(s_.rowp, s_.maxw, BLKFRN.ROWP.data());
    std::copy_n(s_.colp, s_.maxw, BLKFRN.COLP.data());
    std::copy_n(s_.ldst, s_.maxncn, BLKELM.LDST.data());
    std::copy(s_.nloc.begin(), s_.nloc.end(), BLKSOL.NLOC.data());
    BLKFRN.LPIV = s_.lpiv;
    BLKFRN.PIVOT = s_.pivot;
    BLKBUF.NEQB = s_.neqb;
    BLKBUF.IPT = s_.ipt;
    return Front{s_.end_lcol, s_.end_lcmax, s_.end_ishrk};
}

// Eliminates the recorded elements again and tells whether equations and front come out with the
// same bits. It works in the live blocks, so it saves them first and puts them back whatever the
// result.
bool StoredFactor::same_afresh(int32_t nps) const {
    auto& B = BLKBUF;
    auto& F = BLKFRN;
    // The stored equations as the recorded forward section left them (a back-substitution or
    // a re-solution since has moved the buffer's counters, not its words).
    const int32_t neqb = B.NEQB, ipt = B.IPT;
    const std::size_t words = std::size_t(std::max<int32_t>(s_.ipt, 0));
    const std::size_t neq = std::size_t(std::max<int32_t>(s_.neqb, 0));
    const std::size_t nszf = std::size_t(std::max<int32_t>(BLK1.NSZF, 0));
    // What the fresh elimination overwrites, kept to be put back.
    const std::vector<int32_t> lcolb(B.LCOLB.data(), B.LCOLB.data() + neq), lpivb(B.LPIVB.data(), B.LPIVB.data() + neq);
    const std::vector<float> pivb(B.PIVB.data(), B.PIVB.data() + neq);
    const std::vector<int32_t> hdrb(B.HDRB.data(), B.HDRB.data() + words);
    const std::vector<float> rowb(B.ROWB.data(), B.ROWB.data() + words), colb(B.COLB.data(), B.COLB.data() + words);
    const std::vector<float> eq(F.EQ.data(), F.EQ.data() + F.EQ.size());
    const std::vector<int32_t> lhed(F.LHED.data(), F.LHED.data() + F.LHED.size());
    const std::vector<float> rowp(F.ROWP.data(), F.ROWP.data() + F.ROWP.size()),
        colp(F.COLP.data(), F.COLP.data() + F.COLP.size());
    const std::vector<int32_t> nloc(BLKSOL.NLOC.data(), BLKSOL.NLOC.data() + nszf);
    const std::vector<int32_t> nk(BLKELM.NK.data(), BLKELM.NK.data() + BLKELM.NK.size()),
        ldst(BLKELM.LDST.data(), BLKELM.LDST.data() + BLKELM.LDST.size());
    const std::vector<float> estifm(BLKEST.ESTIFM.data(), BLKEST.ESTIFM.data() + BLKEST.ESTIFM.size());
    const int32_t ncn = BLK1.NCN, lpiv = F.LPIV;
    const float pivot = F.PIVOT;
    const auto generation = SOLVE_CACHE.buffer_generation;

    // The elimination from an empty front, as FRONT starts it, element by element.
    B.NEQB = 0;
    B.IPT = 0;
    std::fill_n(BLKSOL.NLOC.data(), nszf, 0);
    Front f;
    int32_t nblk = 0;
    for (std::size_t idx = 0; idx < s_.elem.size(); ++idx) eliminate_recorded(idx, f, nps, nblk);

    auto same_bits = [](const float* a, const float* b, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
        return true;
    };
    // Counters go first: once they agree, neq, words and the front width describe both sides of
    // the array comparisons.
    bool same = B.NEQB == s_.neqb && B.IPT == s_.ipt && f.lcol == s_.end_lcol && f.lcmax == s_.end_lcmax &&
                f.ishrk == s_.end_ishrk;
    if (same) {
        same = std::equal(lcolb.begin(), lcolb.end(), B.LCOLB.data()) &&
               std::equal(lpivb.begin(), lpivb.end(), B.LPIVB.data()) && same_bits(pivb.data(), B.PIVB.data(), neq) &&
               std::equal(hdrb.begin(), hdrb.end(), B.HDRB.data()) && same_bits(rowb.data(), B.ROWB.data(), words) &&
               same_bits(colb.data(), B.COLB.data(), words) &&
               std::equal(s_.lhed, s_.lhed + s_.end_lcmax, F.LHED.data()) &&
               std::equal(s_.nloc.begin(), s_.nloc.end(), BLKSOL.NLOC.data());
        const std::size_t w = std::size_t(s_.end_lcmax);
        for (std::size_t j = 0; same && j < w; ++j) same = same_bits(s_.eq.data() + j * w, F.EQ.data() + j * NMAX, w);
    }

    B.NEQB = neqb;
    B.IPT = ipt;
    std::copy(lcolb.begin(), lcolb.end(), B.LCOLB.data());
    std::copy(lpivb.begin(), lpivb.end(), B.LPIVB.data());
    std::copy(pivb.begin(), pivb.end(), B.PIVB.data());
    std::copy(hdrb.begin(), hdrb.end(), B.HDRB.data());
    std::copy(rowb.begin(), rowb.end(), B.ROWB.data());
    std::copy(colb.begin(), colb.end(), B.COLB.data());
    std::copy(eq.begin(), eq.end(), F.EQ.data());
    std::copy(lhed.begin(), lhed.end(), F.LHED.data());
    std::copy(rowp.begin(), rowp.end(), F.ROWP.data());
    std::copy(colp.begin(), colp.end(), F.COLP.data());
    std::copy(nloc.begin(), nloc.end(), BLKSOL.NLOC.data());
    std::copy(nk.begin(), nk.end(), BLKELM.NK.data());
    std::copy(ldst.begin(), ldst.end(), BLKELM.LDST.data());
    std::copy(estifm.begin(), estifm.end(), BLKEST.ESTIFM.data());
    BLK1.NCN = ncn;
    F.LPIV = lpiv;
    F.PIVOT = pivot;
    // With the old words back in the buffer the old generation is right again, so tables made for
    // it remain valid.
    SOLVE_CACHE.buffer_generation = generation;
    return same;
}

}  // namespace model
