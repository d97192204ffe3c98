#include "model/control/input.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/input_stop.hpp"
#include "model/control/contchk.hpp"
#include "model/control/file.hpp"
#include "model/control/getinit.hpp"
#include "model/control/incon.hpp"
#include "model/control/prtres.hpp"
#include "model/control/sedinit.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/input/listing_heading.hpp"
#include "model/mesh/elreord.hpp"
#include "model/mesh/getgeo.hpp"
#include "model/mesh/threed.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/elgeom.hpp"
#include "model/solver/setlayr.hpp"
#include "model/solver/solve.hpp"

namespace model {
namespace {

using std::string_view;

int32_t lout() { return BLK1.LOUT; }

void next_card() { GETCARD(BLK1.ICTL, BLKCHR.CARDID, BLKCHR.CARDBUF); }

void read_card(const io::Format& f, const io::Targets& t) { io::read_text(BLKCHR.CARDBUF, f, t); }

void console(string_view text) { io::write_free(io::CONSOLE_OUT, {text}); }

// A run-control card missing from its place (C1 to C4, or a card among the BD cards).
[[noreturn]] void card_order_error(string_view expected, string_view looking_for, int code) {
    static const io::Format fmt("'ERROR IN DATA ,  EXPECTING ', 2X, A2, 'READ   ', A2");
    io::write(lout(), fmt, {expected, string_view(BLKCHR.CARDID).substr(0, 2)});
    console("STOP in INPUT - LOOKING FOR " + std::string(looking_for));
    io::stop_code(code);
}

void require_card(string_view id, int code) {
    next_card();
    if (!card_is(id)) card_order_error(id, id, code);
}

void write_heading() {
    static const io::Format fmt(
        "'1', /, 10X, 'FINITE ELEMENT METHOD FOR FLUID FLOW...PROGRAM TORVEQ ', /, 18X, "
        "'THREE-DIMENSIONAL WATER QUALITY'");
    io::write(lout(), fmt);
}

void write_title() { write_listing_title(lout()); }

void check_node(string_view card, int32_t node) { verify_index({"INPUT", card}, "NODE NUMBER", node, 0, MNP); }

// Presets of every call, the dimension block and the density defaults.
void presets() {
    BLK1.UNSET = -1.0E20f;
    BLK1.LIN = BLK1.ICTL;
    BLK1.NEMIN = BLK1.MAXE;
    BLK1.NPMIN = BLK1.MAXP;
    BLK1.TET = 0.0f;
    BLK1.NSTEPS = 0;
    BLK1.VFAC1 = 1.0f;
    BLK1.EDDY1 = 1.0f;
    BLK1.EDDY2 = 0.0f;
    BLK1.EDDY3 = 0.0f;
    BLKNOD.MATUSE.fill(0);
    // Diffusion data of the material types hold only what this call's DF cards give.
    BLKNOD.DIFF.fill(0.0f);
    BLKNOD.DMIN.fill(0.0f);
    BLKTW.TWSTART = std::string(16, ' ');
    BLKTW.TWEND = std::string(16, ' ');

    static const io::Format fmt_dim(
        "//, 2X, 'THIS PROGRAM FILE IS DIMENSIONED AS FOLLOWS', //, 5X, 'MAX NO. OF NODES', I12, /, "
        "5X, 'MAX NO. OF ELEMENTS', I9, /, 5X, 'MAX NO. OF EQUATIONS', I8, /, 5X, "
        "'MAX FRONT WIDTH   ', I10, /, 5X, 'MAX BUFFER SIZE    ', I9, /");
    io::write(lout(), fmt_dim, {int32_t(MNP), int32_t(MEL), int32_t(MEQ), int32_t(MFRNT), int32_t(MBUFSZ)});

    SEDINIT();
    BLKDEN.LDGRAV = 0;
    BLK1.IOVF = 0;
    BLK1.ISVWQ = 0;
    BLKCON.ISVBED = 0;
}

// The title card TI and the run-control cards C0 to C4, listed.
void run_parameters() {
    write_heading();
    next_card();
    if (!card_is("TI")) {
        io::write_free(lout(), {string_view(" ERROR -- EXPECTED LINE TYPE TI")});
        console("STOP in INPUT - EXPECTED LINE TYPE TI");
        io::stop_code(7930);
    }
    {
        static const io::Format fmt("A72");
        std::string title;
        read_card(fmt, {io::text(title, 72)});
        BLKCHR.TITLE = io::fixed(title, 80);
        write_title();
    }

    next_card();
    if (!card_is("C0")) {
        static const io::Format fmt("'UNABLE TO FIND LINE TYPE -C0-', A2");
        io::write(lout(), fmt, {string_view(BLKCHR.CARDID).substr(0, 2)});
        console("STOP in INPUT - LOOKING FOR C0");
        io::stop_code(7931);
    }
    {
        static const io::Format fmt("I8, 2F8.0");
        read_card(fmt, {&BLKTIM.IYR, &BLKTIM.DAYOFY, &BLKTIM.TSTART});
        // The time of the results records counts hours from the year's start.
        const float day_hours = (BLKTIM.DAYOFY - 1.0f) * 24.0f;
        require_finite(day_hours, 2);
        require_finite(day_hours + BLKTIM.TSTART, 3);
        static const io::Format out(
            "//, 2X, 'RUN CONTROL PARAMETERS', //, 5X, 'STARTING YEAR', T26, I5, /, 5X, "
            "'STARTING DAY', T23, F8.0, /, 5X, 'STARTING HOUR', T23, F8.2");
        io::write(lout(), out, {BLKTIM.IYR, BLKTIM.DAYOFY, BLKTIM.TSTART});
    }

    require_card("C1", 7932);
    {
        static const io::Format fmt("9I8");
        int32_t nqal = 0, icsw = 0, unused = 0;
        read_card(fmt, {&nqal, &BLK1.IPRT, &BLK1.MBAND, &icsw, &unused, &BLK1.NDP, &BLKTIM.IDIFF, &BLKTIM.ICNSV,
                        &BLKTIM.INOTR});
        // The constituent count sizes every per-constituent loop, the next call's resets too.
        verify_index({"INPUT", "C1 CARD"}, "NUMBER OF CONSTITUENTS", nqal, 0, MQL);
        BLK1.NQAL = nqal;
        static const io::Format out(
            "//, 2X, 'RUN CONTROL PARAMETERS', //, "
            "5X, 'NO. CONSTITUENTS', T26, I5, /, 5X, 'PRINT OPTION', T26, I5, /, "
            "5X, 'VEL FILE SWITCH', T26, I5, /, 5X, 'INIT CONDITION SWITCH', T26, I5, /, "
            "5X, 'READ LAYERS', I14, /, 5X, 'DIFFUSION COEF SWIT', T26, I5, /, "
            "5X, 'CONSERVATIVE SWITCH', T26, I5, /, 5X, 'NO TRANSFORM SWITCH', T26, I5, /, "
            "5X, 'INPUT RESTART FILE', T26, I5, /, 5X, 'OUTPUT RESTART FILE', T26, I5, /, "
            "5X, 'INPUT GEOMETRY FILE', T26, I5, /, 5X, 'FINAL RESULTS FILE', T26, I5, /, "
            "5X, 'INPUT 3-D FILE', T26, I5");
        io::write(lout(), out,
                  {BLK1.NQAL, BLK1.IPRT, BLK1.MBAND, icsw, BLK1.NDP, BLKTIM.IDIFF, BLKTIM.ICNSV, BLKTIM.INOTR, BLK1.IIC,
                   BLK1.IRSTOUT, BLK1.IGEO, BLK1.IRESU, BLK1.I3DGEO});
        if (BLK1.IIC == 0) BLK1.IIC = icsw == 1 ? 100 : -100;
        if (BLK1.IGEO > 0) io::rewind(BLK1.IGEO);
        if (BLK1.IRESU > 0) io::rewind(BLK1.IRESU);
    }

    require_card("C2", 7933);
    {
        static const io::Format fmt("8F8.0");
        read_card(fmt,
                  {&BLK1.ELEV, &BLK1.XSCL, &BLK1.YSCL, &BLK1.ZSCL, &BLK1.USCL, &BLK1.VSCL, &BLK1.WSCL, &BLKSED.FRMASS});
        for (float* s : {&BLK1.XSCL, &BLK1.YSCL, &BLK1.ZSCL, &BLK1.USCL, &BLK1.VSCL, &BLK1.WSCL})
            if (*s == 0.0f) *s = 1.0f;
        static const io::Format out(
            "/, 5X, 'REF WS ELEV', F14.2, /, 5X, 'X-SCALE FACTOR', F11.2, /, "
            "5X, 'Y-SCALE FACTOR', F11.2, /, 5X, 'Z-SCALE FACTOR', F11.2, /, "
            "5X, 'X-VEL.  FACTOR', F11.2, /, 5X, 'Y-VEL.  FACTOR', F11.2, /, "
            "5X, 'Z-VEL.  FACTOR', F11.2, /, 5X, 'FRAC. RETURN MASS', F8.2, /");
        io::write(lout(), out,
                  {BLK1.ELEV, BLK1.XSCL, BLK1.YSCL, BLK1.ZSCL, BLK1.USCL, BLK1.VSCL, BLK1.WSCL, BLKSED.FRMASS});
    }

    require_card("C3", 7933);
    {
        static const io::Format fmt("9I8");
        read_card(fmt, {&BLK1.NITN, &BLK1.NSTART, &BLK1.NCYC, &BLK1.NPRTF, &BLKLOD.IDSWT, &BLK1.IRSAV, &BLK1.ISAVF,
                        &BLK1.ISSPS, &BLK1.ISSPF});
        if (BLK1.ISSPF == 0) BLK1.ISSPF = 1;
        if (BLK1.ISAVF <= 1) BLK1.ISAVF = 1;
    }

    require_card("C4", 7934);
    {
        static const io::Format fmt("6F8.0");
        float unused = 0.0f;
        read_card(fmt, {&BLKLOD.DSET, &BLKLOD.DSETD, &unused, &BLK1.TCORR, &BLK1.TEND});
        static const io::Format out(
            "//, 2X, 'TIME AND ITERATION CONTROL', //, 5X, 'ITERATION PER CYCLE', I10, /, "
            "5X, 'STARTING TIME STEP', I11, /, 5X, 'TOTAL TIME STEPS', I13, /, "
            "5X, 'PRINT FREQUENCY', I14, /, 5X, 'WET/DRY FREQ.   ', I13, /, "
            "5X, 'START SAVE AT STEP   ', I8, /, 5X, 'SAVE FREQUENCY ', I14, /, "
            "5X, 'SELECT SAVE START STEP', I7, /, 5X, 'SELECT SAVE FREQUENCY ', I7, /, "
            "5X, 'MIN DEPTH -DRYING    ', F8.2, /, 5X, 'MIN DEPTH -WETTING', F11.2, /, "
            "5X, 'VELOCITY TIME CORRCT.', F8.2, /, 5X, 'END TIME ON FILE', F13.2");
        io::write(lout(), out,
                  {BLK1.NITN, BLK1.NSTART, BLK1.NCYC, BLK1.NPRTF, BLKLOD.IDSWT, BLK1.IRSAV, BLK1.ISAVF, BLK1.ISSPS,
                   BLK1.ISSPF, BLKLOD.DSET, BLKLOD.DSETD, BLK1.TCORR, BLK1.TEND});
        if (BLK1.NPRTF == 0) BLK1.NPRTF = 1;
        if (BLK1.TEND == 0.0f) BLK1.TEND = 1.0E10f;
    }

    BLKCON.HOURW = BLKTIM.TSTART;
    BLK1.TET = BLKTIM.TSTART;
    BLK1.VMIN = 1.0f;
    BLK1.VPOWER = 1.0f;
    BLKSP.SPNODE(0) = 0;
}

// The optional cards, taken in rounds until a card that none of them matches.
void optional_cards() {
    while (true) {
        next_card();
        if (card_is("SVWQONLY")) {
            BLK1.ISVWQ = 1;
            next_card();
        }
        if (card_is("SVWQBED")) {
            BLKCON.ISVBED = 1;
            next_card();
        }
        if (card_is("IOP")) {
            static const io::Format fmt("F8.2");
            float opt = 0.0f;
            read_card(fmt, {&opt});
            if (opt == 0.0f) opt = 1.0f;
            BLKSED.OPIOP = opt;
            // The whole part of the magnitude + 0.001 with the value's sign: -1.0 stays -1 and
            // 1.50 (a "150" typed without a point) stays 1.
            const float whole = std::trunc(std::fabs(opt) + 0.001f);
            BLKSED.IREORD = int32_t(opt < 0.0f ? -whole : whole);
            next_card();
            BLKSED.IOPDON = 0;
        } else {
            BLKSED.IOPDON = 1;
        }
        if (card_is("TIMEW")) {
            // Left-adjusted data: start and end of the time window separated by a comma.
            const std::string& data = BLKCHR.CARDBUF;
            const std::size_t first = data.find_first_not_of(' ');
            const std::string adj = first == std::string::npos ? std::string() : data.substr(first);
            const std::size_t n = io::trim_right(adj).size();
            const std::size_t c = adj.find(',');
            if (n < 30 || c == std::string::npos || !card_is("TIMEW   ")) {
                const io::Items line{string_view(" Line "), string_view(BLKCHR.CARDID), string_view(BLKCHR.CARDBUF)};
                console(" Error Reading Time Window on input file");
                io::write_free(io::CONSOLE_OUT, line);
                // The same two lines go to the error stream with the stop.
                const std::string err = " Error Reading Time Window on input file\n Line " + BLKCHR.CARDID +
                                        std::string(io::trim_right(BLKCHR.CARDBUF));
                io::stop_text_error(err);
            }
            BLKTW.TWSTART = io::fixed(adj.substr(0, c), 16);
            BLKTW.TWEND = io::fixed(c + 1 < n ? adj.substr(c + 1, n - c - 1) : std::string(), 16);
            next_card();
        }
        if (card_is("IOV")) {
            BLK1.IOVF = 1;
            next_card();
        }
        if (!card_is("SP")) return;
        static const io::Format fmt("9I8");
        int32_t group = 0;
        int32_t nodes[8] = {};
        read_card(fmt,
                  {&group, &nodes[0], &nodes[1], &nodes[2], &nodes[3], &nodes[4], &nodes[5], &nodes[6], &nodes[7]});
        for (int32_t node : nodes) {
            if (node <= 0) continue;
            check_node("SP CARD", node);
            // The group is the constituent whose concentration is followed at the node.
            verify_index({"INPUT", "SP CARD"}, "CONSTITUENT (GROUP)", group, 1, MQL);
            const int32_t i = BLKSP.SPNODE(0) + 1;
            verify_index({"INPUT", "SP CARD"}, "SELECTED NODE COUNT", i, 1, MSPN);
            BLKSP.SPNODE(0) = i;
            BLKSP.SPNODE(i) = node;
            BLKSP.SPGRP(i) = group;
        }
    }
}

// Boundary distributions (BD) and the vertical velocity distribution (VD).
void distributions() {
    if (BLK1.NDP == 0) return;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
        if (card_is("BD")) {
            static const io::Format fmt("I8, 2F8.0");
            int32_t kk = 0;
            float cmin = 0.0f, cpower = 0.0f;
            read_card(fmt, {&kk, &cmin, &cpower});
            verify_index({"INPUT", "BD CARD"}, "CONSTITUENT", kk, 1, MQL);
            BLKCON.CMIN(kk) = cmin;
            BLKCON.CPOWER(kk) = cpower;
            next_card();
        } else if (card_is("DF") || card_is("VD")) {
            break;
        } else {
            card_order_error("BD", "VD", 7935);
        }
    }
    static const io::Format head(
        "/, 15X, 'CONSTITUENT BOUNDARY DISTRIBUTIONS', /, 8X, 'CONSTITUENT      CMIN      CPOWER'");
    static const io::Format row("I17, F10.3, F12.3");
    io::write(lout(), head);
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) io::write(lout(), row, {k, BLKCON.CMIN(k), BLKCON.CPOWER(k)});
    if (card_is("VD")) {
        static const io::Format fmt("5F8.2");
        read_card(fmt, {&BLK1.VMIN, &BLK1.VPOWER, &BLK1.EDDY1, &BLK1.EDDY2, &BLK1.EDDY3});
        static const io::Format out(
            "/, 15X, 'VELOCITY VERTICAL DISTRIBUTION', /, 14X, 'VMIN      VPOWER', /, F18.3, F12.2, /, "
            "5X, 'PARAMETERS FOR VERTICAL DIFFUSION DISTRIBUTION COEFFICIENTS', //, "
            "5X, 'EDDY1', T21, F10.4, /, 5X, 'EDDY2', T21, F10.4, /, 5X, 'EDDY3', T21, F10.4");
        io::write(lout(), out, {BLK1.VMIN, BLK1.VPOWER, BLK1.EDDY1, BLK1.EDDY2, BLK1.EDDY3});
        next_card();
    }
}

[[noreturn]] void no_element_characteristics() {
    io::write_free(lout(), {string_view("ERROR -- NO ELEMENT CHARACTERISTICS READ")});
    console("STOP in INPUT - NO ELEMENT CHARACTERISTICS READ");
    io::stop_code(7936);
}

// Diffusion data per material type (DF), each optionally followed by density-gradient data (DGRAV).
void diffusion_cards() {
    write_heading();
    write_title();
    BLK1.NMAT = 0;
    if (!card_is("DF")) no_element_characteristics();
    static const io::Format fmt("I8, 6F8.0");
    while (card_is("DF")) {
        int32_t J = 0;
        float d[6] = {};
        read_card(fmt, {&J, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]});
        verify_index({"INPUT", "DF CARD"}, "MATERIAL TYPE", J, 1, MEL);
        for (int32_t i = 1; i <= 3; ++i) {
            BLKNOD.DIFF(J, i) = d[i - 1];
            BLKNOD.DMIN(J, i) = d[i + 2];
        }
        BLK1.NMAT = std::max(BLK1.NMAT, J);
        BLKNOD.MATUSE(J) = 1;
        next_card();
        if (card_is("DGRAV")) {
            int32_t unused = 0;
            read_card(
                fmt, {&unused, &BLKDEN.DGA(J), &BLKDEN.DGB(J), &BLKDEN.DGT(J), &BLKDEN.USTAR_MIN(J), &BLKDEN.DGMAX(J)});
            if (BLKDEN.USTAR_MIN(J) <= 1.0E-7f) {
                static const io::Format out("A, I6");
                const io::Items items{string_view("USTAR_MIN = 0.0 For Type ="), J};
                io::write(lout(), out, items);
                io::write(io::CONSOLE_OUT, out, items);
                io::stop_plain_error();
            }
            BLKDEN.LDGRAV = 1;
            next_card();
        }
    }
    if (BLK1.NMAT == 0) no_element_characteristics();

    static const io::Format head(
        "///, 5X, 'ELEMENT CHARACTERISTICS', //, '  NUM     X DIFF     Y DIFF     Z DIFF', "
        "'      X MIN      Y MIN      Z MIN '");
    static const io::Format row("I5, 1P, 6E11.3");
    io::write(lout(), head);
    for (int32_t J = 1; J <= BLK1.NMAT; ++J)
        io::write(lout(), row,
                  {J, BLKNOD.DIFF(J, 1), BLKNOD.DIFF(J, 2), BLKNOD.DIFF(J, 3), BLKNOD.DMIN(J, 1), BLKNOD.DMIN(J, 2),
                   BLKNOD.DMIN(J, 3)});
    static const io::Format warn("/, A, I5, /, 2(A, F10.3)");
    for (int32_t J = 1; J <= BLK1.NMAT; ++J) {
        if (BLKNOD.DIFF(J, 1) != 0.0f && (BLKNOD.DMIN(J, 1) < 0.1f || BLKNOD.DMIN(J, 2) < 0.1f)) {
            io::write(lout(), warn,
                      {string_view(" Minimum Diffusion values < 0.1 for Mat Type = "), J, string_view(" Min-x = "),
                       BLKNOD.DMIN(J, 1), string_view(" Min-y = "), BLKNOD.DMIN(J, 2)});
            console(" WARNING Minimum Diff. values low - INPUT ");
        }
    }
}

// Nine node numbers of a CC1/CC2 card into line L from position `first`; the count of the
// card's leading non-zero numbers is returned.
int32_t continuity_card(string_view card, int32_t L, int32_t first, bool& all_nonzero) {
    static const io::Format fmt("9I8");
    int32_t v[9] = {};
    read_card(fmt, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]});
    all_nonzero = true;
    int32_t lead = 0;
    bool counting = true;
    for (int32_t i = 0; i < 9; ++i) {
        if (v[i] == 0) {
            all_nonzero = false;
            counting = false;
        } else if (counting) {
            ++lead;
        }
        const int32_t pos = first + i;
        if (pos > int32_t(MCCLN)) {
            if (v[i] != 0) range_stop({"INPUT", card}, "NODE COUNT OF LINE " + std::to_string(L), pos);
            continue;
        }
        check_node(card, v[i]);
        BLKCCL.LINE(L, pos) = v[i];
    }
    return lead;
}

// Continuity lines: a CC1 card, continued by CC2 cards while every field is filled.
void continuity_lines() {
    BLK1.NCL = 0;
    while (card_is("CC1")) {
        const int32_t L = BLK1.NCL + 1;
        verify_index({"INPUT", "CC1 CARD"}, "CONTINUITY LINE", L, 1, MCCL);
        BLK1.NCL = L;
        bool full = false;
        int32_t count = continuity_card("CC1 CARD", L, 1, full);
        BLKCCL.LMT(L) = count;
        next_card();
        int32_t first = 10;
        while (full && card_is("CC2")) {
            const int32_t lead = continuity_card("CC2 CARD", L, first, full);
            // The count stays the number of leading non-zero node numbers of the whole line.
            if (count == first - 1) count += lead;
            BLKCCL.LMT(L) = count;
            first += 9;
            next_card();
        }
    }
    if (BLK1.NCL == 0) {
        static const io::Format fmt("///, 10X, 'NO CONTINUITY CHECKS REQUESTED.....'");
        io::write(lout(), fmt);
        return;
    }
    static const io::Format head(
        "////, 10X, 'CONTINUITY CHECKS TO BE MADE ALONG THE FOLLOWING LINES', //, 6X, 'LINE', 10X, 'NODES'");
    static const io::Format row("I10, 4X, 30I5");
    io::write(lout(), head);
    for (int32_t L = 1; L <= BLK1.NCL; ++L) {
        io::Items items;
        items << L;
        for (int32_t j = 1; j <= BLKCCL.LMT(L); ++j) items << BLKCCL.LINE(L, j);
        io::write(lout(), row, items);
    }
}

// Boundary-node marks NBOUND: 1 for a node used by exactly one active one- or two-dimensional
// element, else 0; the two junction nodes of a 2-D to 3-D junction never count.
void boundary_marks() {
    for (int32_t n = 1; n <= BLK1.NP; ++n) BLKNOD.NBOUND(n) = 0.0f;
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        const int32_t imat = BLKNOD.IMAT(N);
        if (imat <= 0 || imat > 900 || BLKNOD.NETYP(N) == 17) continue;
        int32_t c = BLKNOD.NCORN2(N);
        if (c == 5) c = 3;
        for (int32_t k = 1; k <= std::min(c, int32_t(MEU)); ++k) {
            const int32_t node = BLKNOD.NOP(N, k);
            if (node > 0) BLKNOD.NBOUND(node) += 1.0f;
        }
    }
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        if (BLKNOD.NETYP(N) != 18) continue;
        for (int32_t k : {19, 3}) {
            const int32_t node = BLKNOD.NOP(N, k);
            if (node > 0) BLKNOD.NBOUND(node) = 2.0f;
        }
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) BLKNOD.NBOUND(n) = BLKNOD.NBOUND(n) == 1.0f ? 1.0f : 0.0f;
}

// The two corner slots of each mid-side slot, by the element's node count (0: no pair).
struct MidsidePairs {
    int a[21] = {};
    int b[21] = {};
};

// One mid-side slot and the corner slots at the two ends of its side.
struct Midside {
    int slot, a, b;
};

// The sides of each element shape: 13-node, 10-node, 15-node (and 6-node), 20-node.
constexpr Midside SIDES_13[] = {{2, 1, 3},  {4, 3, 5},   {6, 5, 1},   {7, 1, 9},
                                {8, 3, 11}, {10, 9, 11}, {12, 5, 11}, {13, 5, 9}};
constexpr Midside SIDES_10[] = {{2, 1, 3}, {4, 3, 5}, {6, 5, 1}, {7, 1, 10}, {8, 3, 10}, {9, 5, 10}};
constexpr Midside SIDES_15[] = {{2, 1, 3},  {4, 3, 5},    {6, 5, 1},    {7, 1, 10},  {8, 3, 12},
                                {9, 5, 14}, {11, 10, 12}, {13, 12, 14}, {15, 14, 10}};
constexpr Midside SIDES_20[] = {{2, 1, 3},   {4, 3, 5},   {6, 5, 7},    {8, 7, 1},    {9, 1, 13},   {10, 3, 15},
                                {11, 5, 17}, {12, 7, 19}, {14, 13, 15}, {16, 15, 17}, {18, 17, 19}, {20, 19, 13}};

template <std::size_t N>
constexpr MidsidePairs pairs_of(const Midside (&sides)[N]) {
    MidsidePairs p;
    for (const Midside& m : sides) {
        p.a[m.slot] = m.a;
        p.b[m.slot] = m.b;
    }
    return p;
}

constexpr MidsidePairs PAIRS_13 = pairs_of(SIDES_13);
constexpr MidsidePairs PAIRS_10 = pairs_of(SIDES_10);
constexpr MidsidePairs PAIRS_15 = pairs_of(SIDES_15);
constexpr MidsidePairs PAIRS_20 = pairs_of(SIDES_20);

const MidsidePairs& midside_pairs(int32_t count) {
    if (count == 13) return PAIRS_13;
    if (count == 10) return PAIRS_10;
    if (count == 6 || count == 15) return PAIRS_15;
    return PAIRS_20;
}

// The surface node of a column node; an unlayered node (NSURF = minus itself) is its own.
int32_t surface_node(int32_t node) {
    const int32_t s = BLKNOD.NSURF(node);
    return s > 0 ? s : node;
}

// Marks the nodes that an active element uses (1..NP; 0 stays unmarked).
std::vector<char> nodes_of_active_elements() {
    std::vector<char> used(std::size_t(std::max(BLK1.NP, 0)) + 1, 0);
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        if (BLKNOD.IMAT(N) <= 0) continue;
        for (int32_t k = 1; k <= int32_t(MEU); ++k) {
            const int32_t node = BLKNOD.NOP(N, k);
            if (node > 0 && node <= BLK1.NP) used[std::size_t(node)] = 1;
        }
    }
    return used;
}

// Width, position, elevation and bed elevation of every mid-side node, of inactive elements
// (negative codes) too. An inactive element's node numbers are checked before use, since a
// grid left from editing may hold stale ones: a side is passed over unless its three nodes lie
// in 1..NP and its mid-side node is used by no active element (an active element has completed
// that node itself, from the same corners when the grid is consistent), so an inactive element
// never changes what the run computes.
void complete_midside_nodes() {
    const double unset = double(BLK1.UNSET);
    const int32_t np = BLK1.NP;
    std::vector<char> active_node;
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        const int32_t imat = BLKNOD.IMAT(N);
        if (imat == 0) continue;
        const bool inactive = imat < 0;
        if (inactive && active_node.empty()) active_node = nodes_of_active_elements();
        if (BLKNOD.NCORN(N) < 6 && imat < 901) BLKNOD.NCORN(N) = BLKNOD.NCORN2(N);
        if (imat >= 901 && imat <= 903) continue;
        int32_t c = BLKNOD.NCORN(N);
        if (BLKNOD.NCORN2(N) == 2) continue;
        if (c == 5) c = 3;
        const MidsidePairs& pairs = midside_pairs(c);
        const bool special = imat >= 904 && imat <= 999;
        for (int32_t k = 1; k <= std::min(c, int32_t(MEU)); ++k) {
            if (pairs.a[k] == 0) continue;
            if (special && (k == 4 || k == 8)) continue;
            const int32_t m = BLKNOD.NOP(N, k);
            const int32_t p = BLKNOD.NOP(N, pairs.a[k]);
            const int32_t q = BLKNOD.NOP(N, pairs.b[k]);
            if (m <= 0 || p <= 0 || q <= 0) continue;  // no node to complete or to take from
            if (inactive && (m > np || p > np || q > np || active_node[std::size_t(m)])) continue;
            if (BLKNOD.WIDTH(p) > 0.0f && BLKNOD.WIDTH(q) > 0.0f) {
                BLKNOD.WIDTH(m) = (BLKNOD.WIDTH(p) + BLKNOD.WIDTH(q)) / 2.0f;
                BLKNOD.SS1(m) = (BLKNOD.SS1(p) + BLKNOD.SS1(q)) / 2.0f;
                BLKNOD.SS2(m) = (BLKNOD.SS2(p) + BLKNOD.SS2(q)) / 2.0f;
            }
            if (BLKXYZ.CORD(m, 1) <= unset) {
                BLKXYZ.CORD(m, 1) = (BLKXYZ.CORD(p, 1) + BLKXYZ.CORD(q, 1)) / 2.0;
                BLKXYZ.CORD(m, 2) = (BLKXYZ.CORD(p, 2) + BLKXYZ.CORD(q, 2)) / 2.0;
            }
            BLKXYZ.CORD(m, 3) = (BLKXYZ.CORD(p, 3) + BLKXYZ.CORD(q, 3)) / 2.0;
            BLKNOD.AO(m) = (BLKNOD.AO(surface_node(p)) + BLKNOD.AO(surface_node(q))) / 2.0f;
        }
    }
}

// A network read from a three-dimensional geometry file: the plan area that each layered
// surface element had and gave every volume element of its column. Its surface face has its
// nodes in its order, so the geometry mode of the plane element routine on the face gives it;
// the face keeps its own values.
void network_areas() {
    int32_t head = 0;
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N < 1 || N > BLK1.NE || BLKNOD.IMAT(N) <= 0 || BLKNOD.NETYP(N) / 10 != 2) continue;
        if (N > BLK1.NESURF) {
            if (head > 0) BLKNOD.AREA(N) = BLKNOD.AREA(head);
            continue;
        }
        head = N;
        if (std::abs(BLKNOD.IMAT(N)) > 900) continue;  // the surface's geometry pass gives it none
        int32_t face = BLKLOD.ELWK3(N) + 1;
        const float kept[3] = {BLKNOD.AREA(face), BLKLOD.AREA2(face), BLKLOD.EVOL(face, 0)};
        int32_t mode = 0;
        COEF2(face, mode);
        BLKNOD.AREA(N) = BLKNOD.AREA(face);
        BLKLOD.AREA2(N) = BLKLOD.AREA2(face);
        BLKLOD.EVOL(N, 0) = BLKLOD.EVOL(face, 0);
        BLKNOD.AREA(face) = kept[0];
        BLKLOD.AREA2(face) = kept[1];
        BLKLOD.EVOL(face, 0) = kept[2];
    }
}

// Channel of an output file: true when it was opened for framed records.
bool channel_framed(int ch) { return io::channel_form(ch) == io::Form::Unformatted; }

// Writes the three-dimensional geometry file, one record.
void write_3d_geometry() {
    const int ch = BLK1.O3DGEO;
    io::ByteWriter w;
    w.i4(BLK1.NP).i4(BLK1.NE).i4(BLK1.NPSURF).i4(BLK1.NE3D);
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        for (int32_t k = 1; k <= 3; ++k) w.r8(BLKXYZ.CORD(n, k)).r4(BLKEST.BCV(n, k));
        w.r4(BLKNOD.ALFA(n)).i4(BLKNOD.NFIX(n)).i4(0).r4(BLKNOD.AO(n)).i4(BLKNOD.NSURF(n));
    }
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) w.i4(BLKNOD.NDEP(n)).i4(BLKNOD.NBELOW(n));
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        for (int32_t k = 1; k <= int32_t(MEU); ++k) w.i4(BLKNOD.NOP(e, k));
        w.i4(BLKNOD.NCORN(e)).i2(BLKNOD.IMAT(e)).i2(BLKNOD.IMAT(e)).r4(BLKNOD.TH(e)).i4(BLKNOD.ELORD(e));
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) w.r4(BLKNOD.WIDTH(n));
    if (channel_framed(ch)) io::write_record(ch, w.bytes());
    else io::write_raw(ch, w.bytes());
}

// Elements whose mid-side nodes lie off the midpoints of their sides get 100 added
// to their material code (a 20-node element only when its vertical edges differ as well).
// Inactive elements keep their codes: 100 added to a negative code would make most of them
// active ones.
void mark_curved_elements() {
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        const int32_t imat = BLKNOD.IMAT(N);
        if (imat <= 0 || imat > 100) continue;
        const bool brick = BLKNOD.NCORN(N) == 20;
        const int32_t c = brick ? 8 : BLKNOD.NCORN(N);
        if (c != 6 && c != 8) continue;
        for (int32_t k = 1; k < c; k += 2) {
            const int32_t p = BLKNOD.NOP(N, k);
            const int32_t q = BLKNOD.NOP(N, (k + 2) % c);
            const int32_t m = BLKNOD.NOP(N, k + 1);
            if (p <= 0 || q <= 0 || m <= 0) continue;
            const double dx = BLKXYZ.CORD(q, 1) - BLKXYZ.CORD(p, 1);
            const double dy = BLKXYZ.CORD(q, 2) - BLKXYZ.CORD(p, 2);
            const float L = float(std::sqrt(dx * dx + dy * dy));
            const float tol = 0.005f * L;
            const float mx = float((BLKXYZ.CORD(p, 1) + BLKXYZ.CORD(q, 1)) / 2.0);
            const float my = float((BLKXYZ.CORD(p, 2) + BLKXYZ.CORD(q, 2)) / 2.0);
            if (std::fabs(double(mx) - BLKXYZ.CORD(m, 1)) < double(tol) &&
                std::fabs(double(my) - BLKXYZ.CORD(m, 2)) < double(tol))
                continue;
            if (brick) {
                const auto z = [N](int32_t slot) {
                    const int32_t node = BLKNOD.NOP(N, slot);
                    return node > 0 ? float(BLKXYZ.CORD(node, 3)) : 0.0f;
                };
                const float d[4] = {z(13) - z(1), z(15) - z(3), z(17) - z(5), z(19) - z(7)};
                const float mean = (d[0] + d[1] + d[2] + d[3]) / 4.0f;
                bool even = true;
                for (float di : d) even = even && std::fabs(di - mean) <= 0.005f;
                if (even) continue;
            }
            BLKNOD.IMAT(N) = imat + 100;
            break;
        }
    }
}

// Every element routine in geometry mode; a mesh of COEF2 elements alone has their areas
// computed side by side (they are independent of each other).
void geometry_pass() {
    std::vector<int32_t> plane;
    bool only_plane = true;
    for (int32_t N = 1; N <= BLK1.NE && only_plane; ++N) {
        if (BLKNOD.IMAT(N) <= 0) continue;
        only_plane = is_coef2_element(N);
        plane.push_back(N);
    }
    if (only_plane && !plane.empty()) {
        plane_areas(plane);
        return;
    }
    int32_t mode = 0;
    for (int32_t N = 1; N <= BLK1.NE; ++N) element_coefs(N, mode);
}

void element_listing() {
    write_heading();
    write_title();
    static const io::Format head(
        "/, 10X, 'NODAL CONNECTIONS AND MATERIAL NUMBERS....', /, ' ELT     NODES(COUNTERCLOCKWISE)', 55X, "
        "'TYPE    SEQ         VOL   ANGLE'");
    static const io::Format row("I5, 20I5, 2I7, F12.1, F8.3");
    io::write(lout(), head);
    for (int32_t N = BLK1.NEMIN; N <= BLK1.NE; ++N) {
        io::Items items;
        items << N;
        for (int32_t k = 1; k <= 20; ++k) items << BLKNOD.NOP(N, k);
        items << BLKNOD.IMAT(N) << BLKNOD.ELORD(N) << BLKNOD.AREA(N) << BLKNOD.TH(N);
        io::write(lout(), row, items);
    }
}

void node_listing() {
    static const io::Format head(
        "/, 10X, '.....NODAL SPECIFICATIONS.....', /, ' NODE     X-LOC     Y-LOC     Z-LOC     BELEV     SLOPE NDEP'");
    static const io::Format row("I5, 6F10.3, 2I5");
    for (int32_t j = 1; j <= BLK1.NP; ++j) {
        if (j % 45 == 1) {
            write_heading();
            write_title();
            io::write(lout(), head);
        }
        io::Items items;
        items << j << BLKXYZ.CORD(j, 1) << BLKXYZ.CORD(j, 2) << BLKXYZ.CORD(j, 3) << BLKNOD.AO(j) << BLKNOD.ALFA(j)
              << BLKNOD.WIDTH(j);
        if (j <= BLK1.NPSURF) items << BLKNOD.NDEP(j);
        io::write(lout(), row, items);
    }
}

}  // namespace

void INPUT() {
    presets();
    run_parameters();
    optional_cards();
    // The reordering of the first equation numbering writes its cache under a fixed name: it
    // must replace no input and share no output's file. Known once the IOP card is read; the
    // cache is neither read nor written before then. Option 0 keeps nothing in it.
    if (BLKSED.IOPDON == 0 && BLKSED.IREORD != 0)
        refuse_model_output("INPUT", "ORDER CACHE OF THE IOP CARD", ORDER_CACHE_FILE, ORDER_CACHE_CHANNEL);
    distributions();
    diffusion_cards();
    continuity_lines();

    GETGEO();
    const std::string kept = BLKCHR.CARDID.substr(0, 6);
    INCON();

    // Element order defaults: an empty entry follows the one before it.
    if (BLK1.NE >= 1 && BLKNOD.ELORD(1) == 0) BLKNOD.ELORD(1) = 1;
    for (int32_t k = 2; k <= BLK1.NE; ++k)
        if (BLKNOD.ELORD(k) == 0) BLKNOD.ELORD(k) = BLKNOD.ELORD(k - 1) + 1;
    BLKNOD.NDIST.fill(1);
    for (int32_t k = 1; k <= int32_t(MQL); ++k) {
        BLKNOD.DSTMIN(1, k) = BLKCON.CMIN(k);
        BLKNOD.DSTPOW(1, k) = BLKCON.CPOWER(k);
    }

    ELGEOM();
    CONTCHK();
    if (BLK1.I3DGEO <= 0) {
        boundary_marks();
        THREED();
    } else {
        network_areas();
    }
    SETLAYR();
    complete_midside_nodes();
    if (BLK1.O3DGEO > 0) write_3d_geometry();
    mark_curved_elements();
    geometry_pass();

    static const io::Format fmt_max("///, 15X, 'MAX 3D NODE NUMBER    ', I9, /, 15X, 'MAX 3D ELEMENT NUMBER ', I9");
    io::write(lout(), fmt_max, {BLK1.NP, BLK1.NE});
    if (BLK1.IPRT == 1) element_listing();

    if (!card_is("ENDGEO") && kept != "ENDGEO") {
        io::write_free(lout(), {string_view("ERROR IN INPUT GEOMETRY. NOT AT ENDGEO")});
        console("STOP in INPUT - ERR IN INPUT GEOMETRY. NOT AT ENDGEO");
        io::stop_code(7938);
    }

    GETINIT();
    if (BLK1.IPRT == 1) node_listing();
    if (BLK1.IPRT == -1 || BLK1.IPRT == 2) {
        float t = 0.0f;
        PRTRES(t);
    }
}

}  // namespace model
