#pragma once
// Shared set-up of the boundary-input tests: a scratch directory, captured console, a listing
// channel, cleared model blocks, a small two-dimensional mesh, and card files for channel LIN.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkccl.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksol.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/reset.hpp"
#include "model/common/unblocked.hpp"
#include "model/input/getcard.hpp"
#include "model/mesh/load.hpp"
#include "test_support.hpp"

namespace boundarytest {

using namespace model;

inline constexpr int LISTING = 3;
inline constexpr int CARDS = 2;

/// Clears the members these routines read or write and sets the run constants.
inline void clear_blocks() {
    BLK1.NQAL = int32_t(MQL);
    BLK1.MAXP = int32_t(MNP);
    BLK1.MAXE = int32_t(MEL);
    reset_mesh_arrays();
    for (auto* a : {&BLKNOD.CONC, &BLKNOD.VOLD, &BLKNOD.VDOT, &BLKNOD.VDOTO}) a->fill(0.0f);
    BLKNOD.VEL.fill(0.0f);
    BLKNOD.DEP.fill(0.0f);
    BLKNOD.NBELOW.fill(0);
    BLKNOD.NETYP.fill(0);
    BLKNOD.NCORN2.fill(0);
    BLKNOD.NDFLG.fill(0);
    BLKNOD.NDIST.fill(1);
    BLKNOD.DIFF.fill(0.0f);
    BLKNOD.DSTMIN.fill(1.0f);
    BLKNOD.DSTPOW.fill(1.0f);
    BLKSOL.R1.fill(0.0f);
    BLKSOL.LASTEL.fill(0);
    BLKLOD.ELLOAD.fill(0.0f);
    BLKLOD.EVOL.fill(0.0f);
    BLKLOD.EINFL.fill(0.0f);
    BLKCCL.LINE.fill(0);
    BLKCCL.LMT.fill(0);
    BLK1.NQAL = 0;
    BLK1.NP = BLK1.NE = BLK1.NPSURF = BLK1.NESURF = BLK1.NCL = 0;
    BLK1.ICYC = 1;
    BLK1.IIC = 100;
    BLK1.DELT = 0.0f;
    BLK1.ELEV = 0.0f;
    BLK1.ITAUTO = BLK1.ISAUTO = 0;
    BLK1.NDP = 0;
    BLK1.TET = 0.0f;
    BLK1.THOURS = 0.0f;
    BLK1.MAXEQ = int32_t(MEQ);
    BLK1.LUNERR = io::CONSOLE_OUT;
    BLK1.LOUT = LISTING;
    BLK1.LIN = CARDS;
    BLKTIM.ALPHA = 2.0f;
    BLKTIM.INOTR = 0;
    BLKTIM.IPELO = 0;
    BLKTIM.IUGRF = 0;
    BLKSED.IOPDON = 1;
    for (int32_t k = 1; k <= int32_t(MQL); ++k) {
        BLKCHR.CNAME(k) = io::fixed("con" + std::to_string(k), 8);
        BLKCHR.CUNIT(k) = io::fixed("mg/l", 8);
    }
}

/// Takes the mesh as the first equation numbering of the process would: NPALL, NEALL, ELPOS.
inline void take_mesh_counts() {
    BLK1.NPALL = BLK1.NP;
    BLK1.NEALL = BLK1.NE;
    ELPOS.fill(0);
    for (int32_t k = 1; k <= BLK1.NE; ++k) {
        if (BLKNOD.ELORD(k) > 0) ELPOS(BLKNOD.ELORD(k)) = k;
    }
}

/// Sets one element: material, shape code, node list; ELORD keeps element order.
inline void set_element(int32_t e, int32_t imat, int32_t netyp, const std::vector<int32_t>& nodes) {
    BLKNOD.IMAT(e) = imat;
    BLKNOD.NETYP(e) = netyp;
    BLKNOD.NCORN(e) = int32_t(nodes.size());
    BLKNOD.NCORN2(e) = int32_t(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        BLKNOD.NOP(e, long(i) + 1) = nodes[i];
        if (i < 8) BLKNOD.NOPS(e, long(i) + 1) = nodes[i];
    }
    BLKNOD.ELORD(e) = e;
}

/// Two six-node triangles above the x-axis, counter-clockwise, sharing the side from (0,0)
/// to (0,3): corner 1 (-4,0), 3 (0,0), 5 (0,3), 8 (6,0); mid-sides 2, 4 (shared), 6, 7, 9.
/// Nodes rotated by `angle` (radians) about the origin.
inline void two_triangles(double angle = 0.0) {
    const double xy[9][2] = {{-4, 0}, {-2, 0}, {0, 0}, {0, 1.5}, {0, 3}, {-2, 1.5}, {3, 0}, {6, 0}, {3, 1.5}};
    BLK1.NP = BLK1.NPSURF = 9;
    BLK1.NE = BLK1.NESURF = 2;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int32_t n = 1; n <= 9; ++n) {
        BLKXYZ.CORD(n, 1) = c * xy[n - 1][0] - s * xy[n - 1][1];
        BLKXYZ.CORD(n, 2) = s * xy[n - 1][0] + c * xy[n - 1][1];
        BLKXYZ.CORD(n, 3) = 0.0;
        // Corner nodes are their own surface node, mid-side nodes carry minus their number.
        const bool corner = n == 1 || n == 3 || n == 5 || n == 8;
        BLKNOD.NSURF(n) = corner ? n : -n;
        BLKNOD.NDEP(n) = 1;
        BLKNOD.DEP(n) = 2.0f;
        BLKNOD.AO(n) = -2.0f;
    }
    set_element(1, 1, 16, {1, 2, 3, 4, 5, 6});
    set_element(2, 1, 16, {3, 7, 8, 9, 5, 4});
    BLKLOD.AREA2(1) = 6.0f;
    BLKLOD.AREA2(2) = 9.0f;
    BLKNOD.DIFF(1, 1) = 200.0f;
    take_mesh_counts();
}

/// Base of the boundary-input tests: scratch directory, console capture, listing file.
class BoundaryTest : public testsupport::ScratchTest {
protected:
    BoundaryTest() : ScratchTest("boundary") {}

    void SetUp() override {
        ScratchTest::SetUp();
        clear_blocks();
        io::open(LISTING, listing_name());
        io::open(ECHO_CHANNEL, "MESSTORVEQ.DAT");
    }

    /// Writes the cards to the card file, opens it on LIN and reads the first card into the
    /// look-ahead buffer, as the step-card reader leaves it.
    void cards(const std::vector<std::string>& lines) {
        testsupport::write_file(dir.path() / "w0.txt", testsupport::crlf_text(lines));
        io::open(CARDS, "w0.txt", io::Status::Old);
        GETCARD(CARDS, BLKCHR.CARDID, BLKCHR.CARDBUF);
    }

    /// The listing written since the last call, one string per line (CR LF removed).
    std::vector<std::string> listing() {
        io::close(LISTING);
        auto lines = split(testsupport::read_file(dir.path() / listing_name()));
        ++listing_number;
        io::open(LISTING, listing_name());
        return lines;
    }
    int listing_number = 0;
    std::string listing_name() const { return "listing" + std::to_string(listing_number) + ".out"; }
    std::vector<std::string> console_lines() const { return split(console.str()); }

    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> out;
        std::string line;
        for (char ch : text) {
            if (ch == '\n') {
                out.push_back(line);
                line.clear();
            } else if (ch != '\r') {
                line += ch;
            }
        }
        if (!line.empty()) out.push_back(line);
        return out;
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

using testsupport::card;
using testsupport::code_status;
using testsupport::Outcome;
using testsupport::outcome_of;

}  // namespace boundarytest
