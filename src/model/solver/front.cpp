#include "model/solver/front.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/common/buffiles.hpp"
#include "model/common/elapsed.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

ElementRoutine solver_element_hook = nullptr;
StoredFactor stored_factor;

namespace {

constexpr int NMAX = 350;                 // front width
constexpr std::size_t R1LD = MEQ + 1;     // leading dimension of R1 (rows 0..MEQ)
constexpr float PIVMIN = 1.0e-8f;         // smallest pivot magnitude eliminated
constexpr float TINY = 1.0e-29f;          // values below this are dropped from the reduction

// Block number of the first buffer block of this process; every factorisation that does not
// stop the run fits one block held in memory, so this never moves from 0.
constexpr int32_t NBLK0 = 0;

// Last pivot choice, kept between calls for the elimination-error report.
int32_t g_lpiv = 0;
float g_pivot = 0.0f;

// Pivot column of the current elimination (zeroed copy), its nonzero mask and the
// compaction map: static storage.
float g_c[NMAX];
uint32_t g_mask[NMAX];
int32_t g_rows[NMAX];   // equations of the rows with a nonzero pivot-column entry
float g_rowc[NMAX];     // and those entries
int g_map[NMAX];

// The rank-one update of the front: entry (r, t) -= rowp[t] * c[r] for the rows r = lo..hi
// whose mask is set, over the columns t < lcol that hold an equation other than the pivot's.
// A row whose mask is clear keeps its bits: its product is masked to +0 and x - (+0) is x
// for every x, the sign of a zero included. Hole columns hold +0 and would stay +0; the pivot
// column is cleared afterwards. Plain IEEE single operations (no fused multiply-add), so every
// instruction set gives the same bits; wider vectors are used where the processor has them.
__attribute__((target_clones("avx512f", "avx2", "default")))
void update_front(float* __restrict eq, const float* __restrict c, const uint32_t* __restrict mask,
                  const float* __restrict rowp, const int32_t* __restrict lhed, int lcol, int p0,
                  int lo, int hi) {
    for (int t = 0; t < lcol; ++t) {
        if (lhed[t] == 0 || t == p0) continue;
        const float rp = rowp[t];
        float* __restrict col = eq + std::size_t(t) * NMAX;
        for (int r = lo; r <= hi; ++r) {
            const uint32_t prod = std::bit_cast<uint32_t>(rp * c[r]) & mask[r];
            col[r] = col[r] - std::bit_cast<float>(prod);
        }
    }
}

inline float* r1_col(int32_t k) { return BLKSOL.R1.data() + R1LD * std::size_t(k - 1); }

[[noreturn]] void stop_front_too_wide(int32_t N) {
    static const io::Format nerror("' NERROR =',I5");
    static const io::Format at_elem("10X,'..STOP AT ELEMENT',I10");
    const int ch = io::CONSOLE_OUT;  // LUNERR: the console
    io::write_line(ch, "");
    io::write(ch, nerror, io::Items{int32_t(2)});
    io::write_line(ch, "");
    io::write_line(ch, "NMAX IS NOT SUFFICIENTLY LARGE TO PERMIT ASSEMBLY OF THE NEXT ELEMENT");
    io::write_line(ch, "  INCREASE NMAX OR LOOK FOR ERROR IN ELEMENT ELIMINATION ORDER");
    io::write_line(ch, "");
    io::write_line(ch, "");
    io::write(ch, at_elem, io::Items{N});
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in FRONT ")});
    io::stop_code(7801);
}

[[noreturn]] void stop_unsatisfied(int32_t lcol, int32_t ishrk) {
    static const io::Format counts("'   LCOL =',I5,' ISHRK =',I5");
    static const io::Format heads("5I8");
    static const io::Format diag("1P,5E12.4");
    static const io::Format nbc("2I8");
    const int lout = BLK1.LOUT;
    io::write_line(lout, "  UNSATISFIED ELIMINATION ERROR STOP");
    io::write(lout, counts, io::Items{lcol, ishrk});
    io::write_line(lout, "  CONTENTS OF LHED ARE");
    if (lcol > 0) io::write(lout, heads, io::Items{}.add(BLKFRN.LHED.data(), std::size_t(lcol)));
    io::write_free(io::CONSOLE_OUT, io::Items{g_lpiv, g_pivot});
    io::write_line(lout, "  EQ IS");
    if (lcol > 0) {
        io::Items d;
        for (int32_t r = 1; r <= lcol; ++r) d << BLKFRN.EQ(r, r);
        io::write(lout, diag, d);
    }
    io::write_line(lout, "  NBC ARRAY IS ");
    for (int32_t n = 1; n <= BLK1.NP; ++n) io::write(lout, nbc, io::Items{n, BLKNOD.NBC(n)});
    int32_t one = 1;
    BUFFILES(one);
    io::write_free(io::CONSOLE_OUT,
                   io::Items{std::string_view("STOP in FRONT - Unsatisfied elimination error ")});
    io::stop_code(7802);
}

// Moves every occupied front position down to the next free place, keeping the order; the
// rows and columns of EQ move with their equations. Returns the new front width.
int compact_front(int lcol) {
    int32_t* lhed = BLKFRN.LHED.data();
    int32_t* nloc = BLKSOL.NLOC.data();
    float* eq = BLKFRN.EQ.data();
    int kept = 0;
    for (int o = 0; o < lcol; ++o)
        if (lhed[o] != 0) g_map[kept++] = o;
    // In place: destination (i, j) never lies after its source (map[i], map[j]), and sources
    // still to be read are never destinations already written.
    for (int j = 0; j < kept; ++j) {
        const float* src = eq + std::size_t(g_map[j]) * NMAX;
        float* dst = eq + std::size_t(j) * NMAX;
        for (int i = 0; i < kept; ++i) dst[i] = src[g_map[i]];
    }
    for (int j = 0; j < kept; ++j) {
        lhed[j] = lhed[g_map[j]];
        nloc[std::abs(lhed[j]) - 1] = j + 1;
    }
    return kept;
}

// Eliminates the fully summed equation at position p (1-based) with pivot `piv`, reducing the
// nqg right-hand sides unless `rhs` is false (their reduction was done already), and stores it
// in the buffer.
void eliminate(int p, float piv, int lcol, int nqg, bool rhs) {
    float* eq = BLKFRN.EQ.data();
    int32_t* lhed = BLKFRN.LHED.data();
    float* rowp = BLKFRN.ROWP.data();
    float* colp = BLKFRN.COLP.data();
    float* qr = BLKELM.QR.data();
    float* c = g_c;
    const int p0 = p - 1;
    float* pcol = eq + std::size_t(p0) * NMAX;
    const int32_t e = std::abs(lhed[p0]);

    // The pivot row is strided in EQ: gather it first, then divide (a vector loop).
    for (int r = 0; r < lcol; ++r) rowp[r] = eq[std::size_t(p0) + std::size_t(r) * NMAX];
    for (int r = 0; r < lcol; ++r) rowp[r] = rowp[r] / piv;
    std::copy(pcol, pcol + lcol, c);
    std::copy(pcol, pcol + lcol, colp);
    c[p0] = 0.0f;
    rowp[p0] = 0.0f;
    colp[p0] = piv;

    if (rhs)
        for (int k = 1; k <= nqg; ++k) {
            float* r1 = r1_col(k);
            qr[k - 1] = r1[e] / piv;
            r1[e] = qr[k - 1];
        }

    for (int r = 0; r < lcol; ++r) {
        c[r] = std::fabs(c[r]) < TINY ? 0.0f : c[r];
        rowp[r] = std::fabs(rowp[r]) < TINY ? 0.0f : rowp[r];
    }
    if (rhs)
        for (int k = 0; k < nqg; ++k)
            if (std::fabs(qr[k]) < TINY) qr[k] = 0.0f;
    int rmin = lcol, rmax = -1;
    for (int r = 0; r < lcol; ++r)
        if (c[r] != 0.0f) {
            rmin = std::min(rmin, r);
            rmax = r;
        }

    if (rmax >= 0 && rhs) {
        // Right-hand sides of the rows with a nonzero pivot-column entry, one member at a
        // time (each entry sees the same single update).
        int nrows = 0;
        for (int r = rmin; r <= rmax; ++r)
            if (c[r] != 0.0f) {
                g_rows[nrows] = std::abs(lhed[r]);
                g_rowc[nrows] = c[r];
                ++nrows;
            }
        for (int k = 1; k <= nqg; ++k) {
            float* r1 = r1_col(k);
            const float q = qr[k - 1];
            for (int i = 0; i < nrows; ++i) r1[g_rows[i]] = r1[g_rows[i]] - q * g_rowc[i];
        }
    }
    if (rmax >= 0) {
        // Column by column, so that the inner loop runs down contiguous storage; every entry
        // is updated once with the same operands as a row-by-row sweep.
        for (int r = rmin; r <= rmax; ++r) g_mask[r] = c[r] != 0.0f ? ~0u : 0u;
        update_front(eq, c, g_mask, rowp, lhed, lcol, p0, rmin, rmax);
    }

    auto& B = BLKBUF;
    B.NEQB += 1;
    B.LCOLB(B.NEQB) = lcol;
    B.LPIVB(B.NEQB) = p;
    B.PIVB(B.NEQB) = piv;
    int32_t* hdrb = B.HDRB.data() + B.IPT;
    float* rowb = B.ROWB.data() + B.IPT;
    float* colb = B.COLB.data() + B.IPT;
    std::copy(lhed, lhed + lcol, hdrb);
    std::copy(rowp, rowp + lcol, rowb);
    std::copy(colp, colp + lcol, colb);
    B.IPT += lcol;

    for (int t = 0; t < lcol; ++t) eq[std::size_t(p0) + std::size_t(t) * NMAX] = 0.0f;
    std::fill(pcol, pcol + lcol, 0.0f);
    lhed[p0] = 0;
}

// Capacity of the stored-equation arrays that may be used (never more than they hold).
int32_t buffer_words() { return std::min<int32_t>(BLKBUF.MBUF, int32_t(MBUFSZ)); }

struct FrontState {
    int lcol = 0;   // positions in use
    int lcmax = 0;  // largest lcol so far
    int ishrk = 0;  // holes
};

// What the factorisation in the buffer was made from: every input the elimination reads, per
// assembled element, and the front as the elimination left it. The elimination reads nothing
// else (the right-hand sides never steer it), so a call whose elements give exactly these
// inputs would repeat it bit for bit; such a call keeps the stored equations and only reduces
// its right-hand sides with them.
struct Factorised {
    bool valid = false;
    int32_t ne = 0, nszf = 0, words = 0;
    std::vector<int32_t> lastel;        // LASTEL(1..nszf)
    std::vector<int32_t> elem;          // elements assembled, in order
    std::vector<int32_t> ncn;           // their node counts
    std::vector<std::size_t> nk_at;     // start of each element's NK in nk
    std::vector<std::size_t> est_at;    // start of each element's matrix in est
    std::vector<int32_t> nk;            // signed equations of the element nodes
    std::vector<uint32_t> est;          // ESTIFM(1..ncn, 1..ncn) bits, column by column
    std::vector<int32_t> nelim;         // eliminations that followed each element
    // The front at the end of the forward section.
    FrontState end;
    int32_t neqb = 0, ipt = 0;
    int maxncn = 0, maxw = 0;
    std::vector<int32_t> nloc;
    std::vector<float> eq;              // leading lcmax x lcmax block of EQ, column by column
    int32_t lhed[NMAX] = {};
    float rowp[NMAX] = {}, colp[NMAX] = {};
    int32_t ldst[MEU] = {};
    int32_t lpiv = 0;
    float pivot = 0.0f;
};
Factorised g_made;
bool g_reuse_enabled = true;
bool g_last_reused = false;

// The signed equation of every node of element N: negative when N is its last element.
void set_element_equations(int32_t N) {
    const int ncn = BLK1.NCN;
    auto& NK = BLKELM.NK;
    auto& LDST = BLKELM.LDST;
    if (ncn < 1) return;
    for (int j = 1; j <= ncn; ++j) {
        LDST(j) = 0;
        NK(j) = 0;
    }
    for (int j = 1; j <= ncn; ++j) {
        const int32_t node = BLKNOD.NOP(N, j);
        const int32_t e = node == 0 ? 0 : BLKNOD.NBC(node);
        NK(j) = (e != 0 && BLKSOL.LASTEL(e) == N) ? -e : e;
    }
}

// Places element N (its NCN, NK and ESTIFM) in the front, assembles it and eliminates every
// fully summed equation with a usable pivot. `rhs` false: the right-hand sides are left alone.
// `record`: the element's inputs are added to the description of the factorisation.
void assemble_and_eliminate(int32_t N, FrontState& f, int nqg, bool rhs, bool record, int32_t nps,
                            int32_t& nblk, int32_t words) {
    auto& B = BLKBUF;
    int32_t* nloc = BLKSOL.NLOC.data();
    int32_t* lhed = BLKFRN.LHED.data();
    float* eq = BLKFRN.EQ.data();
    const int ncn = BLK1.NCN;
    auto& NK = BLKELM.NK;
    auto& LDST = BLKELM.LDST;
    for (int j = 1; j <= ncn; ++j) LDST(j) = 0;

    // Place the element's equations: known ones where they are, new ones in the first
    // hole from the search start, or at the end of the front.
    int s = 1;
    for (int j = 1; j <= ncn; ++j) {
        const int32_t nk = NK(j);
        if (nk == 0) continue;
        const int32_t e = std::abs(nk);
        if (nloc[e - 1] != 0) {
            const int32_t q = nloc[e - 1];
            LDST(j) = q;
            if (nk < 0) lhed[q - 1] = nk;
            continue;
        }
        int q = 0;
        for (int r = s; r <= f.lcol; ++r)
            if (lhed[r - 1] == 0) {
                q = r;
                break;
            }
        if (q != 0) {
            s = q;
            --f.ishrk;
        } else {
            if (f.lcol == NMAX) stop_front_too_wide(N);
            ++f.lcol;
            q = f.lcol;
            s = q;
            float* colq = eq + std::size_t(q - 1) * NMAX;
            std::fill(colq, colq + q, 0.0f);
            for (int t = 0; t < q; ++t) eq[std::size_t(q - 1) + std::size_t(t) * NMAX] = 0.0f;
        }
        lhed[q - 1] = nk;
        nloc[e - 1] = q;
        LDST(j) = q;
    }

    // Equations whose last element this is are fully summed, whatever their sign so far.
    for (int r = 0; r < f.lcol; ++r) {
        const int32_t h = lhed[r];
        if (h != 0 && BLKSOL.LASTEL(std::abs(h)) == N) lhed[r] = -std::abs(h);
    }
    f.lcmax = std::max(f.lcmax, f.lcol);

    for (int a = 1; a <= ncn; ++a) {
        if (NK(a) == 0) continue;
        const std::size_t row = std::size_t(LDST(a) - 1);
        for (int b = 1; b <= ncn; ++b) {
            if (NK(b) == 0) continue;
            eq[row + std::size_t(LDST(b) - 1) * NMAX] += BLKEST.ESTIFM(a, b);
        }
    }

    if (record) {
        Factorised& r = g_made;
        r.elem.push_back(N);
        r.ncn.push_back(ncn);
        r.nk_at.push_back(r.nk.size());
        r.est_at.push_back(r.est.size());
        for (int j = 1; j <= ncn; ++j) r.nk.push_back(NK(j));
        for (int b = 1; b <= ncn; ++b)
            for (int a = 1; a <= ncn; ++a) r.est.push_back(std::bit_cast<uint32_t>(BLKEST.ESTIFM(a, b)));
        r.maxncn = std::max(r.maxncn, ncn);
    }

    // Eliminate while a fully summed equation has a usable pivot.
    int32_t done = 0;
    while (f.lcol >= 1) {
        int lpiv = 0;
        float amax = 0.0f;
        for (int r = 0; r < f.lcol; ++r) {
            if (lhed[r] >= 0) continue;
            const float d = std::fabs(eq[std::size_t(r) * (NMAX + 1)]);
            if (lpiv == 0 || d >= amax) {
                lpiv = r + 1;
                amax = d;
            }
        }
        g_lpiv = lpiv;
        g_pivot = lpiv == 0 ? 0.0f : eq[std::size_t(lpiv - 1) * (NMAX + 1)];
        if (lpiv == 0 || std::fabs(g_pivot) < PIVMIN) break;

        eliminate(lpiv, g_pivot, f.lcol, nqg, rhs);
        ++done;
        if (B.IPT >= words - NMAX || B.NEQB >= 100000) XWRT(BLK1.IBUFU, nblk, nps);

        if (f.ishrk >= 20) {
            f.lcol = compact_front(f.lcol);
            f.ishrk = 0;
        } else {
            ++f.ishrk;
        }
    }
    if (record) g_made.nelim.push_back(done);
}

// Whether the stored factorisation was made for this system's size, buffer and last elements.
bool stored_factors_may_serve(int32_t words) {
    const Factorised& r = g_made;
    if (!g_reuse_enabled || !r.valid) return false;
    if (r.ne != BLK1.NE || r.nszf != BLK1.NSZF || r.words != words) return false;
    return std::equal(r.lastel.begin(), r.lastel.end(), &BLKSOL.LASTEL(1));
}

// Whether the element just called, with its equations set, is stored element idx exactly.
bool same_as_stored(std::size_t idx) {
    const Factorised& r = g_made;
    const int ncn = BLK1.NCN;
    if (r.ncn[idx] != ncn) return false;
    const int32_t* nk = r.nk.data() + r.nk_at[idx];
    for (int j = 1; j <= ncn; ++j)
        if (BLKELM.NK(j) != nk[j - 1]) return false;
    const uint32_t* est = r.est.data() + r.est_at[idx];
    for (int b = 1; b <= ncn; ++b)
        for (int a = 1; a <= ncn; ++a)
            if (std::bit_cast<uint32_t>(BLKEST.ESTIFM(a, b)) != *est++) return false;
    return true;
}

// Rows of R1 less quotient times pivot-column entry, for NQ members (scalar: the members of a
// row lie a column apart).
template <int NQ>
__attribute__((optimize("no-tree-slp-vectorize"))) void reduce_r1(float* __restrict r1, const int32_t* __restrict h, const float* __restrict c, int lcol, int p0,
               const float* __restrict q) {
    float qk[NQ];
    for (int k = 0; k < NQ; ++k) qk[k] = q[k];
    for (int t = 0; t < lcol; ++t) {
        if (t == p0) continue;
        const float ct = std::fabs(c[t]) < TINY ? 0.0f : c[t];
        if (ct == 0.0f) continue;
        float* row = r1 + std::abs(h[t]);
#pragma GCC unroll 8
        for (int k = 0; k < NQ; ++k) row[std::size_t(k) * R1LD] = row[std::size_t(k) * R1LD] - qk[k] * ct;
    }
}

// The right-hand-side work of the elimination of stored equation m (at word ipt), exactly as
// eliminate() does it: the pivot entries are divided by the pivot, then every row whose pivot
// column entry is not below the drop limit receives its share of the dropped-limited quotient.
void reduce_with_stored(int32_t m, int32_t ipt, int nqg) {
    const auto& B = BLKBUF;
    const int lcol = B.LCOLB(m);
    const int p0 = B.LPIVB(m) - 1;
    const float piv = B.PIVB(m);
    const int32_t* h = B.HDRB.data() + ipt;
    const float* c = B.COLB.data() + ipt;
    const int32_t e = std::abs(h[p0]);
    float* qr = BLKELM.QR.data();
    for (int k = 1; k <= nqg; ++k) {
        float* r1 = r1_col(k);
        qr[k - 1] = r1[e] / piv;
        r1[e] = qr[k - 1];
    }
    for (int k = 0; k < nqg; ++k)
        if (std::fabs(qr[k]) < TINY) qr[k] = 0.0f;
    // Row by row, every member of the row in turn: each entry still sees its single update.
    float q[MQL];
    std::copy_n(qr, nqg, q);
    float* r1 = BLKSOL.R1.data();
    switch (nqg) {
    case 1: reduce_r1<1>(r1, h, c, lcol, p0, q); break;
    case 2: reduce_r1<2>(r1, h, c, lcol, p0, q); break;
    case 3: reduce_r1<3>(r1, h, c, lcol, p0, q); break;
    case 4: reduce_r1<4>(r1, h, c, lcol, p0, q); break;
    case 5: reduce_r1<5>(r1, h, c, lcol, p0, q); break;
    default:
        for (int t = 0; t < lcol; ++t) {
            if (t == p0) continue;
            const float ct = std::fabs(c[t]) < TINY ? 0.0f : c[t];
            if (ct == 0.0f) continue;
            float* row = r1 + std::abs(h[t]);
            for (int k = 0; k < nqg; ++k) row[std::size_t(k) * R1LD] = row[std::size_t(k) * R1LD] - q[k] * ct;
        }
    }
}

// Keeps the front as the forward section left it, with the sizes it was made for.
void keep_factorisation(const FrontState& f) {
    Factorised& r = g_made;
    const auto& B = BLKBUF;
    r.ne = BLK1.NE;
    r.nszf = BLK1.NSZF;
    r.words = buffer_words();
    r.lastel.assign(&BLKSOL.LASTEL(1), &BLKSOL.LASTEL(1) + std::max<int32_t>(r.nszf, 0));
    r.end = f;
    r.neqb = B.NEQB;
    r.ipt = B.IPT;
    r.maxw = 0;
    for (int32_t m = 1; m <= B.NEQB; ++m) r.maxw = std::max(r.maxw, int(B.LCOLB(m)));
    r.nloc.assign(BLKSOL.NLOC.data(), BLKSOL.NLOC.data() + std::max<int32_t>(r.nszf, 0));
    r.eq.resize(std::size_t(f.lcmax) * std::size_t(f.lcmax));
    for (int j = 0; j < f.lcmax; ++j)
        std::copy_n(BLKFRN.EQ.data() + std::size_t(j) * NMAX, f.lcmax, r.eq.data() + std::size_t(j) * std::size_t(f.lcmax));
    std::copy_n(BLKFRN.LHED.data(), f.lcmax, r.lhed);
    std::copy_n(BLKFRN.ROWP.data(), r.maxw, r.rowp);
    std::copy_n(BLKFRN.COLP.data(), r.maxw, r.colp);
    std::copy_n(BLKELM.LDST.data(), r.maxncn, r.ldst);
    r.lpiv = g_lpiv;
    r.pivot = g_pivot;
    r.valid = true;
}

// Puts the front back as the stored forward section left it (every entry that section wrote).
FrontState restore_factorisation() {
    const Factorised& r = g_made;
    auto& B = BLKBUF;
    const int w = r.end.lcmax;
    for (int j = 0; j < w; ++j)
        std::copy_n(r.eq.data() + std::size_t(j) * std::size_t(w), w, BLKFRN.EQ.data() + std::size_t(j) * NMAX);
    std::copy_n(r.lhed, w, BLKFRN.LHED.data());
    std::copy_n(r.rowp, r.maxw, BLKFRN.ROWP.data());
    std::copy_n(r.colp, r.maxw, BLKFRN.COLP.data());
    std::copy_n(r.ldst, r.maxncn, BLKELM.LDST.data());
    std::copy(r.nloc.begin(), r.nloc.end(), BLKSOL.NLOC.data());
    g_lpiv = r.lpiv;
    g_pivot = r.pivot;
    B.NEQB = r.neqb;
    B.IPT = r.ipt;
    return r.end;
}

// Where a call that re-used the stored elimination stopped matching it.
struct Divergence {
    bool none = true;        // every element matched: the stored factorisation is this call's
    int32_t pos = 0;         // position in ELORD to go on from
    bool called = false;     // the element at pos has been called already (its matrix differs)
    std::size_t matched = 0; // stored elements that matched before it
};

// The element loop of a call whose elimination is the stored one, as long as it is: every
// element routine is called as in a full elimination, its inputs to the elimination are
// compared bit for bit with the stored ones, and the right-hand sides are reduced with the
// stored equations that followed the element.
Divergence follow_stored(int32_t& MODE, float& t_elements, int nqg) {
    const Factorised& r = g_made;
    std::size_t idx = 0;
    int32_t m = 0, ipt = 0;
    int32_t i = 1;
    for (; i <= BLK1.NE; ++i) {
        int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (idx >= r.elem.size() || r.elem[idx] != N) return {false, i, false, idx};
        float ta = 0.0f, tb = 0.0f;
        ELAPSED(ta);
        solver_element(N, MODE);
        ELAPSED(tb);
        t_elements += tb - ta;
        set_element_equations(N);
        if (!same_as_stored(idx)) return {false, i, true, idx};
        for (int32_t n = 0; n < r.nelim[idx]; ++n) {
            ++m;
            reduce_with_stored(m, ipt, nqg);
            ipt += BLKBUF.LCOLB(m);
        }
        ++idx;
    }
    if (idx != r.elem.size()) return {false, i, false, idx};
    return {};
}

// Rebuilds the front of the first `matched` stored elements without touching the right-hand
// sides (their reduction is done), for a call that then goes on with elements of its own.
void replay_stored(std::size_t matched, FrontState& f, int nqg, int32_t nps, int32_t& nblk, int32_t words) {
    Factorised& r = g_made;
    r.valid = false;
    BLKBUF.NEQB = 0;
    BLKBUF.IPT = 0;
    r.maxncn = 0;
    for (std::size_t idx = 0; idx < matched; ++idx) {
        const int ncn = r.ncn[idx];
        r.maxncn = std::max(r.maxncn, ncn);
        BLK1.NCN = ncn;
        const int32_t* nk = r.nk.data() + r.nk_at[idx];
        for (int j = 1; j <= ncn; ++j) BLKELM.NK(j) = nk[j - 1];
        const uint32_t* est = r.est.data() + r.est_at[idx];
        for (int b = 1; b <= ncn; ++b)
            for (int a = 1; a <= ncn; ++a) BLKEST.ESTIFM(a, b) = std::bit_cast<float>(*est++);
        assemble_and_eliminate(r.elem[idx], f, nqg, false, false, nps, nblk, words);
    }
    r.elem.resize(matched);
    r.ncn.resize(matched);
    r.nelim.resize(matched);
    if (matched < r.nk_at.size()) {
        r.nk.resize(r.nk_at[matched]);
        r.est.resize(r.est_at[matched]);
    }
    r.nk_at.resize(matched);
    r.est_at.resize(matched);
}

void start_record() {
    Factorised& r = g_made;
    r.valid = false;
    r.elem.clear();
    r.ncn.clear();
    r.nk_at.clear();
    r.est_at.clear();
    r.nk.clear();
    r.est.clear();
    r.nelim.clear();
    r.maxncn = 0;
}

}  // namespace

void solver_element(int32_t& N, int32_t& MODE) {
    if (solver_element_hook != nullptr) {
        solver_element_hook(N, MODE);
        return;
    }
    element_coefs(N, MODE);
}

namespace front_detail {

namespace {

// R1 held row by row for the reduction and the back-substitution: the S values of one
// equation side by side (members 1..NQG, the rest zero), so that the update of all members is
// a few short vector operations, each lane the same IEEE single operation as on R1. Rows
// 1..NSZF hold equations; row 0 stays zero (a hole reads it with weight zero) and row NSZF + 1
// takes the writes that a hole or the pivot would receive in a reduction.
alignas(64) float g_x[(MEQ + 2) * 20];

using v4 = float __attribute__((vector_size(16)));

int lanes(int32_t nqg) { return nqg <= 4 ? 4 : nqg <= 8 ? 8 : nqg <= 12 ? 12 : nqg <= 16 ? 16 : 20; }

void load_rows(int32_t nszf, int32_t nqg, int S) {
    const float* r1 = BLKSOL.R1.data();
    std::fill(g_x, g_x + std::size_t(nszf + 2) * std::size_t(S), 0.0f);
    for (int k = 0; k < nqg; ++k) {
        const float* col = r1 + std::size_t(k) * R1LD;
        for (int32_t q = 1; q <= nszf; ++q) g_x[std::size_t(q) * std::size_t(S) + std::size_t(k)] = col[q];
    }
}

void store_rows(int32_t nszf, int32_t nqg, int S) {
    float* r1 = BLKSOL.R1.data();
    for (int k = 0; k < nqg; ++k) {
        float* col = r1 + std::size_t(k) * R1LD;
        for (int32_t q = 1; q <= nszf; ++q) col[q] = g_x[std::size_t(q) * std::size_t(S) + std::size_t(k)];
    }
}

// Clang cannot yet clone function templates for several instruction sets: one version there.
#if defined(__clang__)
#define TEMPLATE_CLONES
#else
#define TEMPLATE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

// Back-substitution on the rows: for each stored equation, newest first, s = - sum of
// ROWP(t) * x(h_t) over the positions t that hold an equation, in increasing t (the pivot's
// own term with ROWP(p) = 0 included), then x(e) = s + x(e); every member in its own lane.
// A hole adds the term 0 * 0 of row 0: s starts at +0 and a sum of this kind never becomes
// -0, so subtracting +0 leaves every s bit for bit as skipping the hole does.
template <int S>
TEMPLATE_CLONES
int32_t back_rows(const int32_t* __restrict lcolb, const int32_t* __restrict lpivb, const int32_t* __restrict hdrb,
                  const float* __restrict rowb, float* __restrict x, int32_t ipt, int32_t m, int32_t steps) {
    constexpr int V = S / 4;
    v4* xv = reinterpret_cast<v4*>(x);
    for (int32_t step = 1; step <= steps && m >= 1; ++step, --m) {
        const int lcol = lcolb[m - 1];
        const int p0 = lpivb[m - 1] - 1;
        ipt -= lcol;
        const int32_t* h = hdrb + ipt;
        const float* w = rowb + ipt;
        // The walk goes down the buffer: fetch the equations a few steps ahead.
        for (int t = 0; t < lcol; t += 16) {
            if (ipt - 256 + t >= 0) {
                __builtin_prefetch(h - 256 + t);
                __builtin_prefetch(w - 256 + t);
            }
        }
        v4 s[V];
        for (int v = 0; v < V; ++v) s[v] = v4{0.0f, 0.0f, 0.0f, 0.0f};
        for (int t = 0; t < lcol; ++t) {
            const int32_t ht = h[t];
            const float wt = (t == p0 || ht == 0) ? 0.0f : w[t];
            const v4* xr = xv + std::size_t(ht < 0 ? -ht : ht) * V;
            for (int v = 0; v < V; ++v) s[v] = s[v] - wt * xr[v];
        }
        const int32_t he = h[p0];
        v4* xe = xv + std::size_t(he < 0 ? -he : he) * V;
        for (int v = 0; v < V; ++v) xe[v] = s[v] + xe[v];
    }
    return ipt;
}

// One stored equation's reduction of the rows: the pivot row is divided by the pivot, then
// every other position that holds an equation loses quotient times its column entry (the
// pivot and the holes write into the spare row instead).
template <int S>
TEMPLATE_CLONES
void reduce_rows(float* __restrict x, const int32_t* __restrict h, const float* __restrict c, int lcol, int p0,
                 float piv, int32_t spare) {
    constexpr int V = S / 4;
    v4* xv = reinterpret_cast<v4*>(x);
    const int32_t he = h[p0];
    v4* xe = xv + std::size_t(he < 0 ? -he : he) * V;
    v4 q[V];
    for (int v = 0; v < V; ++v) {
        q[v] = xe[v] / piv;
        xe[v] = q[v];
    }
    for (int t = 0; t < lcol; ++t) {
        const int32_t ht = h[t];
        const int32_t row = (t == p0 || ht == 0) ? spare : (ht < 0 ? -ht : ht);
        const float ct = c[t];
        v4* xr = xv + std::size_t(row) * V;
        for (int v = 0; v < V; ++v) xr[v] = xr[v] - q[v] * ct;
    }
}

}  // namespace

void back_substitute_rows(int32_t nszf, int32_t nqg) {
    auto& B = BLKBUF;
    const int S = lanes(nqg);
    const int32_t* lcolb = B.LCOLB.data();
    const int32_t* lpivb = B.LPIVB.data();
    const int32_t* hdrb = B.HDRB.data();
    const float* rowb = B.ROWB.data();
    const int32_t ipt = B.IPT;
    const int32_t m = B.NEQB;
    switch (S) {
    case 4: B.IPT = back_rows<4>(lcolb, lpivb, hdrb, rowb, g_x, ipt, m, nszf); break;
    case 8: B.IPT = back_rows<8>(lcolb, lpivb, hdrb, rowb, g_x, ipt, m, nszf); break;
    case 12: B.IPT = back_rows<12>(lcolb, lpivb, hdrb, rowb, g_x, ipt, m, nszf); break;
    case 16: B.IPT = back_rows<16>(lcolb, lpivb, hdrb, rowb, g_x, ipt, m, nszf); break;
    default: B.IPT = back_rows<20>(lcolb, lpivb, hdrb, rowb, g_x, ipt, m, nszf); break;
    }
}

void load_solution_rows(int32_t nszf, int32_t nqg) { load_rows(nszf, nqg, lanes(nqg)); }

void store_solution_rows(int32_t nszf, int32_t nqg) { store_rows(nszf, nqg, lanes(nqg)); }

void reduce_rows_with_stored(int32_t m, int32_t ipt, int32_t nszf, int32_t nqg) {
    const auto& B = BLKBUF;
    const int lcol = B.LCOLB(m);
    const int p0 = B.LPIVB(m) - 1;
    const float piv = B.PIVB(m);
    const int32_t* h = B.HDRB.data() + ipt;
    const float* c = B.COLB.data() + ipt;
    const int32_t spare = nszf + 1;
    switch (lanes(nqg)) {
    case 4: reduce_rows<4>(g_x, h, c, lcol, p0, piv, spare); break;
    case 8: reduce_rows<8>(g_x, h, c, lcol, p0, piv, spare); break;
    case 12: reduce_rows<12>(g_x, h, c, lcol, p0, piv, spare); break;
    case 16: reduce_rows<16>(g_x, h, c, lcol, p0, piv, spare); break;
    default: reduce_rows<20>(g_x, h, c, lcol, p0, piv, spare); break;
    }
}

void back_substitute(int32_t nszf, int32_t nqg) {
    load_rows(nszf, nqg, lanes(nqg));
    back_substitute_rows(nszf, nqg);
    store_rows(nszf, nqg, lanes(nqg));
}

}  // namespace front_detail

void FRONT(int32_t& MODE) {
    static const io::Format creating("A,I4,A,I4,A,I10");
    static const io::Format timing("20X,A32,F10.3");
    static const io::Format counting("20X,A32,I10");

    float t_entry = 0.0f;
    ELAPSED(t_entry);
    float t_elements = 0.0f;

    auto& B = BLKBUF;
    B.NEQB = 0;
    B.IPT = 0;
    B.MXEQ = 100000;
    int32_t nblk = NBLK0;
    stored_factor.valid = false;
    g_last_reused = false;

    int32_t nps = BLKCON.NPS;
    const int32_t icyc = BLK1.ICYC;
    // The saved-step table has MSAVST rows; a longer run records no row for its later steps.
    const bool step_in_table = icyc >= 1 && icyc <= int32_t(MSAVST);
    if (BLKSAV.ISAVA(nps) >= 1 && BLKSAV.IRESL(nps) != -1) {
        const int32_t rec = NBLK0 + 1;
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = rec;
        io::write(75, creating,
                  io::Items{std::string_view("  CREATING BUFFER FILE  NRECL("), icyc,
                            std::string_view(","), nps, std::string_view(") ="), rec});
    } else if (MODE == 1) {
        if (step_in_table) BLKSAV.NRECL(icyc, nps) = NBLK0 + 1;
    } else {
        XWRT(BLK1.IBUFU, nblk, nps);
    }

    const int32_t nszf = BLK1.NSZF;
    const int32_t nqg = BLKCON.NQG;
    int32_t* nloc = BLKSOL.NLOC.data();
    int32_t* lhed = BLKFRN.LHED.data();
    std::fill(nloc, nloc + std::max<int32_t>(nszf, 0), 0);
    FrontState f;
    const int32_t words = buffer_words();

    // A call that assembles exactly the elements of the stored factorisation keeps it; at the
    // first element that differs the front of the elements before it is rebuilt and the call
    // goes on as a full elimination.
    int32_t from = 1;
    bool reused = false;
    if (stored_factors_may_serve(words)) {
        const Divergence d = follow_stored(MODE, t_elements, nqg);
        if (d.none) {
            reused = true;
            f = restore_factorisation();
        } else {
            static float estifm[MEU * MEU];
            const int32_t ncn = BLK1.NCN;
            if (d.called) std::copy_n(BLKEST.ESTIFM.data(), MEU * MEU, estifm);
            replay_stored(d.matched, f, nqg, nps, nblk, words);
            from = d.pos;
            if (d.called) {
                BLK1.NCN = ncn;
                std::copy_n(estifm, MEU * MEU, BLKEST.ESTIFM.data());
                const int32_t N = BLKNOD.ELORD(d.pos);
                set_element_equations(N);
                assemble_and_eliminate(N, f, nqg, true, true, nps, nblk, words);
                ++from;
            }
        }
    } else {
        start_record();
    }

    if (!reused)
        for (int32_t i = from; i <= BLK1.NE; ++i) {
            int32_t N = BLKNOD.ELORD(i);
            if (N == 0) break;
            if (BLKNOD.IMAT(N) <= 0) continue;

            float ta = 0.0f, tb = 0.0f;
            ELAPSED(ta);
            solver_element(N, MODE);
            ELAPSED(tb);
            t_elements += tb - ta;

            set_element_equations(N);
            assemble_and_eliminate(N, f, nqg, true, true, nps, nblk, words);
        }

    // Every equation must have been eliminated exactly once: a front left holding equations,
    // or fewer stored eliminations than equations, cannot be back-substituted.
    bool left = false;
    for (int r = 0; r < f.lcol; ++r) left = left || lhed[r] != 0;
    if (left || B.NEQB != nszf) stop_unsatisfied(f.lcol, f.ishrk);

    nblk += 1;
    float t_now = 0.0f;
    ELAPSED(t_now);
    const int lout = BLK1.LOUT;
    io::write(lout, timing, io::Items{std::string_view("TIME IN FORWARD SECTION OF FRONT"), t_now - t_entry});
    io::write(lout, timing, io::Items{std::string_view("TOTAL TIME IN   ELEMENTS        "), t_elements});
    io::write(lout, counting, io::Items{std::string_view("MAXIMUM FRONT WIDTH             "), int32_t(f.lcmax)});
    io::write(lout, counting, io::Items{std::string_view("BUFFER BLOCKS WRITTEN           "), nblk});

    if (nblk == NBLK0 + 1 && (BLKSAV.IRESL(nps) != 0 || BLKSAV.ISAV(nps) <= 0)) {
        BLKXYZ.NBLKS = nblk;
    } else {
        XWRT(BLK1.IBUFU, nblk, nps);
    }
    stored_factor = StoredFactor{true, nps, icyc, B.NEQB};
    if (!reused) keep_factorisation(f);
    g_last_reused = reused;

    front_detail::back_substitute(nszf, nqg);
}

namespace front_detail {

void set_factor_reuse(bool on) {
    g_reuse_enabled = on;
    g_made.valid = false;
}

bool last_front_reused() { return g_last_reused; }

}  // namespace front_detail

}  // namespace model
