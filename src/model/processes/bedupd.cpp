#include "model/processes/bedupd.hpp"

#include <algorithm>
#include <cstdlib>

#include "model/common/blocks.hpp"
#include "model/processes/wqsrc.hpp"

namespace model {

namespace {

struct Group {
    int32_t count = 0;
    int32_t k[MQL] = {};  ///< member j (0-based) is constituent k[j]
};

Group members_of(int32_t g) {
    Group grp;
    const int32_t nqal = std::min<int32_t>(BLK1.NQAL, int32_t(MQL));
    for (int32_t k = 1; k <= nqal; ++k)
        if (BLKCON.IBEDM(k) == g) grp.k[grp.count++] = k;
    return grp;
}

bool on_bed(int32_t imat) { return (imat > 0 && imat < 900) || (imat > 2000 && imat < 3000); }

// Share of the element area a of node position i (1-based) of an element of ncorn nodes; a line
// element weights its nodes with the channel width as well.
float node_share(int32_t ncorn, int32_t i, float a, int32_t n) {
    if (ncorn < 6) return BLKNOD.WIDTH(n) * a * (i == 2 ? 0.666667f : 0.166667f);
    if (ncorn == 6) return a * (i % 2 == 1 ? 0.22222222f : 0.11111111f);
    return a * (i % 2 == 1 ? 0.16666667f : 0.083333336f);
}

// Adds the bed-mode rates of every node of every bed element into the accumulators of the
// group's members.
void accumulate(const Group& grp, float rstep) {
    Blknod& nod = BLKNOD;
    Blkcon& con = BLKCON;
    const Blk1& b1 = BLK1;
    BedupdWork& w = BEDUPD_WORK;
    const int32_t nqal = std::min<int32_t>(b1.NQAL, int32_t(MQL));
    WqsrcElement el;
    PointValues C, CB, WS;
    for (int32_t e = 1; e <= b1.NESURF; ++e) {
        const int32_t bed = BLKLOD.ELWK3(e) > 0 ? BLKLOD.ELWK3(e) : e;
        const int32_t imat = nod.IMAT(bed);
        if (!on_bed(imat)) continue;
        const int32_t m = imat % 100;
        const int32_t ncorn = nod.NCORN(bed);
        const int32_t count = ncorn < 6 ? 3 : std::min<int32_t>(ncorn, int32_t(MEU));
        BLK1.NCN = count;
        const float area = nod.AREA(e);
        wqsrc_element(bed, 1, el);
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t n = std::abs(nod.NOP(bed, i));
            if (n == 0) continue;
            const float share = node_share(ncorn, i, area, n);
            const float* conc = nod.CONC.column(n);
            const float* conb = nod.CONB.column(n);
            for (int32_t k = 1; k <= nqal; ++k) {
                C(k) = conc[k - 1];
                CB(k) = conb[k - 1];
            }
            wqsrc_point(el, C, CB, nod.VEL(1, n), nod.VEL(2, n), nod.DEP(n), WS);
            for (int32_t j = 1; j <= grp.count; ++j) {
                const int32_t k = grp.k[j - 1];
                const float T = k == con.ITEMP ? b1.RATEB(con.ITEMP, 2, m) : BLKBED.BEDTHK(m);
                const float r = con.DKR(k) * nod.CONB(k, n) + con.SRC(k);
                w.A(n, j) = w.A(n, j) + r * share * T;
                w.B(n, j) = w.B(n, j) + T * rstep * share;
            }
        }
    }
}

void update_group(int32_t g) {
    const Group grp = members_of(g);
    // A group without members changes nothing: its element loop is not run (the station-weights
    // runs have no bed-coupled constituent and skip the whole update).
    if (grp.count == 0) return;
    const int32_t np = BLK1.NP;
    const float delt = BLK1.DELT;
    BedupdWork& w = BEDUPD_WORK;
    for (int32_t j = 1; j <= grp.count; ++j) {
        std::fill_n(w.A.column(j), np, 0.0f);
        std::fill_n(w.B.column(j), np, 0.0f);
    }
    const float rstep = delt > 0.0001f ? 1.0f / delt : 1.1574074e-05f;
    accumulate(grp, rstep);
    Blknod& nod = BLKNOD;
    for (int32_t j = 1; j <= grp.count; ++j) {
        const int32_t k = grp.k[j - 1];
        for (int32_t n = 1; n <= np; ++n) {
            if (delt <= 1.0e-5f) nod.CONB(k, n) = nod.CONC(k, n);
            else if (w.B(n, j) != 0.0f) nod.CONB(k, n) = nod.CONB(k, n) + w.A(n, j) / w.B(n, j);
        }
    }
}

}  // namespace

void BEDUPD() {
    int32_t nbg = 1;
    for (int32_t k = 1; k <= int32_t(MQL); ++k) nbg = std::max(nbg, BLKCON.IBEDQ(k));
    for (int32_t g = 1; g <= nbg; ++g) update_group(g);
    BLKCON.NPS = nbg + 1;
}

}  // namespace model
