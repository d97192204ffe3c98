#pragma once
// Set-up and calls of the point-source routine for the tests of its branches.

#include <initializer_list>

#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/processes/wqsrc.hpp"

namespace wqsrctest {

using namespace model;

/// Element 1 of type code netyp and material 1; constituents of the given types with their
/// positions (no temperature position: a test sets ITEMP itself), every rate and kinetic
/// constant 0, each arbitrary constituent coupled to constituent 1 with factors 1.
inline void setup(std::initializer_list<int32_t> types, int32_t netyp) {
    BLK1.NQAL = int32_t(types.size());
    Blkcon& con = BLKCON;
    for (int32_t* pos : {&con.IBOD, &con.IDO, &con.IORGN, &con.INH3, &con.INO2, &con.INO3, &con.IORGP, &con.IPO4,
                         &con.IALG, &con.ITEMP, &con.ISSED, &con.ISAND, &con.ISALIN, &con.ICOLIF})
        *pos = 0;
    int32_t k = 0;
    for (int32_t t : types) {
        con.ITYPQ(++k) = t;
        int32_t* pos[16] = {nullptr,    nullptr,    &con.IBOD,   &con.IDO,   &con.IORGN, &con.INH3,
                            &con.INO2,  &con.INO3,  &con.IORGP,  &con.IPO4,  &con.IALG,  nullptr,
                            &con.ISSED, &con.ISAND, &con.ISALIN, &con.ICOLIF};
        if (t >= 0 && t < 16 && pos[t] != nullptr) *pos[t] = k;
    }
    for (int32_t i = 1; i <= 20; ++i) {
        con.IBEDQ(i) = 0;
        for (int32_t s = 1; s <= 8; ++s)
            for (int32_t m = 0; m <= 2; ++m) BLK1.RATEQ(i, s, m) = BLK1.RATEB(i, s, m) = 0.0f;
    }
    for (int32_t n = 1; n <= 6; ++n) {
        con.ICOUPL(n, 1) = 1;
        con.ICOUPL(n, 2) = 1;
        con.THARBS(n) = con.THARBB(n) = 1.0f;
        for (int32_t i = 1; i <= 6; ++i) con.THARBC(n, i) = 1.0f;
    }
    con.THNIT.fill(1.0f);
    con.THPHO.fill(1.0f);
    con.THDOB.fill(1.0f);
    con.ALPH5 = con.ALPH6 = con.XKNIT = con.XKLMIN = 0.0f;
    con.IREAER = 2;
    BLKTIM.WIND.fill(0.0f);
    BLKTIM.ATMPR.fill(0.0f);
    BLKTIM.METSW = 0;
    for (int32_t m = 0; m <= 2; ++m) BLKBED.BEDTHK(m) = BLKBED.BEDDIF(m) = 0.0f;
    con.SETV = con.SEDSRC = 0.0f;
    BLKNOD.IMAT(1) = 1;
    BLKNOD.NETYP(1) = netyp;
}

/// What WQSRC left for constituents 1..NQAL (index k - 1).
struct Out {
    float src[20], dkr[20], ws[20];
};

/// WQSRC at a point of element 1 with depth H and velocity (U, V); SRC, DKR and WS start
/// from a marker value, so that a value not set shows.
inline Out call(const PointValues& C, const PointValues& CB, float H, int32_t mode = 0, float U = 0.1f,
                float V = 0.2f) {
    PointValues ws;
    ws.fill(99.0f);
    BLKCON.SRC.fill(99.0f);
    BLKCON.DKR.fill(99.0f);
    WQSRC(C, CB, U, V, H, 1, ws, mode);
    Out o{};
    for (int k = 1; k <= BLK1.NQAL; ++k) {
        o.src[k - 1] = BLKCON.SRC(k);
        o.dkr[k - 1] = BLKCON.DKR(k);
        o.ws[k - 1] = ws(k);
    }
    return o;
}

/// Point values of constituents 1, 2, ... (the rest 0).
inline PointValues values(std::initializer_list<float> v) {
    PointValues p;
    p.fill(0.0f);
    int k = 0;
    for (float x : v) p(++k) = x;
    return p;
}

}  // namespace wqsrctest
