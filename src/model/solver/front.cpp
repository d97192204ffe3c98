#include "model/solver/front.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/control/buffiles.hpp"
#include "model/control/elapsed.hpp"
#include "model/solver/coef1.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/coef3.hpp"
#include "model/solver/coefj.hpp"
#include "model/solver/coefst.hpp"
#include "model/solver/coefv.hpp"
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

void call_element(int32_t& N, int32_t& MODE) {
    if (solver_element_hook != nullptr) {
        solver_element_hook(N, MODE);
        return;
    }
    // Element routine by material code and shape code.
    const int32_t m = BLKNOD.IMAT(N);
    const int32_t dim = BLKNOD.NETYP(N) / 10;
    if (m <= 0) return;
    if (m > 1000 && m < 5000) COEFST(N, MODE);
    else if (dim == 2) COEF3(N, MODE);
    else if (dim == 1 && m < 900) COEF2(N, MODE);
    else if (dim == 1 && m >= 904 && m <= 997) COEFJ(N, MODE);
    else if (dim == 1) COEFV(N, MODE);
    else COEF1(N, MODE);
}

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
// nqg right-hand sides, and stores it in the buffer.
void eliminate(int p, float piv, int lcol, int nqg) {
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

    for (int k = 1; k <= nqg; ++k) {
        float* r1 = r1_col(k);
        qr[k - 1] = r1[e] / piv;
        r1[e] = qr[k - 1];
    }

    for (int r = 0; r < lcol; ++r) {
        c[r] = std::fabs(c[r]) < TINY ? 0.0f : c[r];
        rowp[r] = std::fabs(rowp[r]) < TINY ? 0.0f : rowp[r];
    }
    for (int k = 0; k < nqg; ++k)
        if (std::fabs(qr[k]) < TINY) qr[k] = 0.0f;
    int rmin = lcol, rmax = -1;
    for (int r = 0; r < lcol; ++r)
        if (c[r] != 0.0f) {
            rmin = std::min(rmin, r);
            rmax = r;
        }

    if (rmax >= 0) {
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

}  // namespace

namespace front_detail {

void back_substitute(int32_t nszf, int32_t nqg) {
    auto& B = BLKBUF;
    static int32_t h[NMAX];
    static float rp[NMAX];
    float* r1 = BLKSOL.R1.data();
    int32_t ipt = B.IPT;
    int32_t m = B.NEQB;
    for (int32_t step = 1; step <= nszf && m >= 1; ++step, --m) {
        const int lcol = B.LCOLB(m);
        const int p0 = B.LPIVB(m) - 1;
        ipt -= lcol;
        for (int t = 0; t < lcol; ++t) {
            h[t] = std::abs(B.HDRB.data()[ipt + t]);
            rp[t] = B.ROWB.data()[ipt + t];
        }
        rp[p0] = 0.0f;
        const int32_t e = h[p0];
        // One running sum per member, each in increasing t; the members' sums are
        // independent and advance together.
        float s[MQL];
        for (int k = 0; k < nqg; ++k) s[k] = 0.0f;
        for (int t = 0; t < lcol; ++t) {
            if (h[t] == 0) continue;
            const float w = rp[t];
            const std::size_t at = std::size_t(h[t]);
            for (int k = 0; k < nqg; ++k) s[k] = s[k] - w * r1[std::size_t(k) * R1LD + at];
        }
        for (int k = 0; k < nqg; ++k) r1[std::size_t(k) * R1LD + std::size_t(e)] = s[k] + r1[std::size_t(k) * R1LD + std::size_t(e)];
    }
    B.IPT = ipt;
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
    float* eq = BLKFRN.EQ.data();
    std::fill(nloc, nloc + std::max<int32_t>(nszf, 0), 0);
    int lcol = 0, lcmax = 0, ishrk = 0;
    const int32_t words = buffer_words();

    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (BLKNOD.IMAT(N) <= 0) continue;

        float ta = 0.0f, tb = 0.0f;
        ELAPSED(ta);
        call_element(N, MODE);
        ELAPSED(tb);
        t_elements += tb - ta;

        const int ncn = BLK1.NCN;
        auto& NK = BLKELM.NK;
        auto& LDST = BLKELM.LDST;
        if (ncn >= 1) {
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
            for (int r = s; r <= lcol; ++r)
                if (lhed[r - 1] == 0) {
                    q = r;
                    break;
                }
            if (q != 0) {
                s = q;
                --ishrk;
            } else {
                if (lcol == NMAX) stop_front_too_wide(N);
                ++lcol;
                q = lcol;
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
        for (int r = 0; r < lcol; ++r) {
            const int32_t h = lhed[r];
            if (h != 0 && BLKSOL.LASTEL(std::abs(h)) == N) lhed[r] = -std::abs(h);
        }
        lcmax = std::max(lcmax, lcol);

        for (int a = 1; a <= ncn; ++a) {
            if (NK(a) == 0) continue;
            const std::size_t row = std::size_t(LDST(a) - 1);
            for (int b = 1; b <= ncn; ++b) {
                if (NK(b) == 0) continue;
                eq[row + std::size_t(LDST(b) - 1) * NMAX] += BLKEST.ESTIFM(a, b);
            }
        }

        // Eliminate while a fully summed equation has a usable pivot.
        while (lcol >= 1) {
            int lpiv = 0;
            float amax = 0.0f;
            for (int r = 0; r < lcol; ++r) {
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

            eliminate(lpiv, g_pivot, lcol, nqg);
            if (B.IPT >= words - NMAX || B.NEQB >= 100000) XWRT(BLK1.IBUFU, nblk, nps);

            if (ishrk >= 20) {
                lcol = compact_front(lcol);
                ishrk = 0;
            } else {
                ++ishrk;
            }
        }
    }

    // Every equation must have been eliminated exactly once: a front left holding equations,
    // or fewer stored eliminations than equations, cannot be back-substituted.
    bool left = false;
    for (int r = 0; r < lcol; ++r) left = left || lhed[r] != 0;
    if (left || B.NEQB != nszf) stop_unsatisfied(lcol, ishrk);

    nblk += 1;
    float t_now = 0.0f;
    ELAPSED(t_now);
    const int lout = BLK1.LOUT;
    io::write(lout, timing, io::Items{std::string_view("TIME IN FORWARD SECTION OF FRONT"), t_now - t_entry});
    io::write(lout, timing, io::Items{std::string_view("TOTAL TIME IN   ELEMENTS        "), t_elements});
    io::write(lout, counting, io::Items{std::string_view("MAXIMUM FRONT WIDTH             "), int32_t(lcmax)});
    io::write(lout, counting, io::Items{std::string_view("BUFFER BLOCKS WRITTEN           "), nblk});

    if (nblk == NBLK0 + 1 && (BLKSAV.IRESL(nps) != 0 || BLKSAV.ISAV(nps) <= 0)) {
        BLKXYZ.NBLKS = nblk;
    } else {
        XWRT(BLK1.IBUFU, nblk, nps);
    }
    stored_factor = StoredFactor{true, nps, icyc, B.NEQB};

    front_detail::back_substitute(nszf, nqg);
}

}  // namespace model
