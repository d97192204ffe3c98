#pragma once
// Global state for element-routine tests: a small mesh in the model's blocks, with the run
// settings of a steady diffusion solve of conservative tracers, and helpers to read results.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blksol.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "test_support.hpp"

namespace coeftest {

using namespace model;

inline constexpr int32_t NODES = 120;  // nodes the tests may use
inline constexpr int32_t ELEMS = 48;   // elements the tests may use

/// Clears what the element routines read and write for the test nodes and elements and sets a
/// steady step of `nqal` type-1 constituents in one pass (no rate in the matrix), depth 2 at
/// every node, equation number = node number, option 2 with DMIN 1.0 / 0.5 and DIFF 0.3 / 0.2
/// for material type 1.
inline void reset_state(int32_t nqal = 1) {
    Blk1& b1 = BLK1;
    b1.NQAL = nqal;
    b1.NCN = 0;
    b1.DELT = 0.0f;
    b1.ALTM = 0.0f;
    b1.TET = 0.0f;
    b1.ELEV = 0.0f;
    b1.NE = ELEMS;
    b1.NP = NODES;
    for (int32_t k = 1; k <= 20; ++k)
        for (int32_t s = 1; s <= 8; ++s)
            for (int32_t m = 0; m <= 3; ++m) {
                b1.RATEQ(k, s, m) = 0.0f;
                b1.RATEB(k, s, m) = 0.0f;
            }
    Blktim& tim = BLKTIM;
    tim.TRANS = 0.0f;
    tim.ALPHA = 2.0f;
    tim.IDIFF = 2;
    tim.INOTR = 1;
    tim.ICNSV = 0;
    tim.LVNOTE = 0;
    Blkcon& con = BLKCON;
    con.ITEMP = con.IDO = con.ISSED = con.ISAND = con.ISALIN = 0;
    con.NPS = 1;
    con.NQG = nqal;
    for (int32_t k = 1; k <= 20; ++k) {
        con.ITYPQ(k) = k <= nqal ? 1 : 0;
        con.IQLST(1, k) = k <= nqal ? k : 0;
        con.IBEDQ(k) = 0;
        con.SRC(k) = con.DKR(k) = 0.0f;
    }
    for (int32_t n = 1; n <= 6; ++n) {
        con.IARB(n) = n <= nqal ? n : 0;
        con.ICOUPL(n, 1) = 1;
        con.ICOUPL(n, 2) = 1;
        for (int32_t i = 3; i <= 7; ++i) con.ICOUPL(n, i) = 0;
        con.THARBS(n) = con.THARBB(n) = 1.0f;
        for (int32_t i = 1; i <= 6; ++i) con.THARBC(n, i) = 1.0f;
    }
    con.SETV = con.SEDSRC = 0.0f;
    Blknod& nod = BLKNOD;
    for (int32_t m = 1; m <= 3; ++m) {
        nod.DIFF(m, 1) = 0.3f;
        nod.DIFF(m, 2) = 0.2f;
        nod.DMIN(m, 1) = 1.0f;
        nod.DMIN(m, 2) = 0.5f;
        BLKDEN.DGA(m) = BLKDEN.DGB(m) = BLKDEN.DGMAX(m) = 0.0f;
        BLKDEN.DGT(m) = BLKDEN.USTAR_MIN(m) = 1.0f;
    }
    for (int32_t m = 0; m <= 3; ++m) BLKBED.BEDTHK(m) = BLKBED.BEDDIF(m) = 0.0f;
    BLKSND.GRAV = 9.807f;
    for (int32_t n = 1; n <= NODES; ++n) {
        nod.NBC(n) = n;
        nod.DEP(n) = 2.0f;
        nod.AO(n) = 0.0f;
        nod.DEPFAC(n) = nod.DEPFC2(n) = 0.0f;
        nod.WIDTH(n) = nod.SS1(n) = nod.SS2(n) = nod.WIDS(n) = nod.P2A(n) = nod.P2B(n) = 0.0f;
        nod.ALFA(n) = nod.RHO(n) = 0.0f;
        for (int32_t i = 1; i <= 6; ++i) nod.VEL(i, n) = 0.0f;
        BLKDEN.DENSR(n) = 0.9971262216567993;
        BLKDEN.UAVG(n) = BLKDEN.VAVG(n) = 0.0f;
        for (int32_t k = 1; k <= 20; ++k) {
            nod.CONC(k, n) = 0.0f;
            nod.VDOT(k, n) = 0.0f;
            nod.CONB(k, n) = 0.0f;
            BLKSAV.VWGT(k, n) = 1.0f;
        }
        BLKXYZ.CORD(n, 1) = BLKXYZ.CORD(n, 2) = BLKXYZ.CORD(n, 3) = 0.0;
    }
    for (int32_t q = 0; q <= NODES; ++q)
        for (int32_t k = 1; k <= 20; ++k) BLKSOL.R1(q, k) = 0.0f;
    Blklod& lod = BLKLOD;
    for (int32_t e = 1; e <= ELEMS; ++e) {
        for (int32_t j = 1; j <= 20; ++j) nod.NOP(e, j) = 0;
        nod.IMAT(e) = 0;
        nod.NETYP(e) = 0;
        nod.AREA(e) = 0.0f;
        nod.TH(e) = 0.0f;
        nod.NCORN(e) = 0;
        lod.AREA2(e) = 0.0f;
        lod.AREA3(e) = 0.0f;
        lod.EINFL(e) = lod.EVAPR(e) = 0.0f;
        for (int32_t k = 0; k <= 20; ++k) lod.EVOL(e, k) = 0.0f;
        for (int32_t k = 1; k <= 20; ++k) {
            lod.ELLOAD(e, k) = 0.0f;
            lod.EMASS(e, k) = 0.0;
        }
    }
    BLKEST.ESTIFM.fill(0.0f);
    BLKEST.F.fill(0.0f);
}

/// Two-dimensional element e (material 1) on nodes `nodes` (6 or 8, in element order).
inline void set_element(int32_t e, const std::vector<int32_t>& nodes, int32_t imat = 1) {
    for (std::size_t j = 0; j < nodes.size(); ++j) BLKNOD.NOP(e, long(j) + 1) = nodes[j];
    BLKNOD.IMAT(e) = imat;
    BLKNOD.NETYP(e) = 16;
    BLKNOD.NCORN(e) = int32_t(nodes.size());
}

inline void set_node(int32_t n, double x, double y) {
    BLKXYZ.CORD(n, 1) = x;
    BLKXYZ.CORD(n, 2) = y;
}

/// Unit right triangle (0,0), (1,0), (0,1) on nodes 1..6 as element 1.
inline void unit_triangle() {
    const double xy[6][2] = {{0, 0}, {0.5, 0}, {1, 0}, {0.5, 0.5}, {0, 1}, {0, 0.5}};
    for (int32_t j = 0; j < 6; ++j) set_node(j + 1, xy[j][0], xy[j][1]);
    set_element(1, {1, 2, 3, 4, 5, 6});
}

/// Unit square [0,1]^2 with 8 nodes on nodes 1..8 as element 1.
inline void unit_square() {
    const double xy[8][2] = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};
    for (int32_t j = 0; j < 8; ++j) set_node(j + 1, xy[j][0], xy[j][1]);
    set_element(1, {1, 2, 3, 4, 5, 6, 7, 8});
}

/// Expects the stop of `routine` for element 1, whose material code `imat` leaves material type
/// 0: status 1, the error line and the routine's stop line on the console.
inline void expect_no_diffusion_stop(const testsupport::Outcome& o, const std::string& console, int32_t imat,
                                     const std::string& routine) {
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.status, 1);
    const std::string error =
        "ERROR -- element 1 has material code " + std::to_string(imat) + ": material type 0 has no diffusion data";
    EXPECT_NE(console.find(error), std::string::npos) << console;
    EXPECT_NE(console.find("STOP in " + routine), std::string::npos) << console;
}

}  // namespace coeftest
