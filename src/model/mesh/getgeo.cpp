#include "model/mesh/getgeo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklay.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/mesh/getgeoms.hpp"
#include "model/mesh/threed.hpp"

namespace model {
namespace {

void next_card() { GETCARD(BLK1.ICTL, BLKCHR.CARDID, BLKCHR.CARDBUF); }

void read_card(const io::Format& f, const io::Targets& t) { io::read_text(BLKCHR.CARDBUF, f, t); }

// Layer-table row limit of an LD2/LD3 node (and of the nodes that inherit such rows).
[[noreturn]] void mlay_stop(int32_t node) {
    io::write_free(io::CONSOLE_OUT,
                   {std::string_view(" ERROR  "), node, std::string_view("  EXCEEDS  MLAY = "), int32_t(MLAY)});
    io::write_free(io::CONSOLE_OUT, {std::string_view("STOP in GETGEO")});
    io::stop_plain_error();
}

void check_element_number(std::string_view card, int32_t J) {
    verify_index({"GETGEO", card}, "ELEMENT NUMBER", J, 1, BLK1.MAXE);
}

void check_node_number(std::string_view card, int32_t J) {
    verify_index({"GETGEO", card}, "NODE NUMBER", J, 1, BLK1.MAXP);
}

// Node count of element e from its slots: a zero slot followed by another ends it; a single
// zero slot between node numbers is passed over.
int32_t slot_count(int32_t e) {
    const int32_t slots = int32_t(MEU);
    for (int32_t k = 1; k < slots; ++k)
        if (BLKNOD.NOP(e, k) == 0 && BLKNOD.NOP(e, k + 1) == 0) return k - 1;
    return slots;
}

// The last element up to MAXE whose material code is not 0 (0 when there is none). The scans
// over the element table stop there: an element of code 0 is passed over without a word read
// or written, and the tables are mostly empty above the mesh.
int32_t last_coded_element() {
    int32_t e = std::min(BLK1.MAXE, int32_t(MEL));
    while (e >= 1 && BLKNOD.IMAT(e) == 0) --e;
    return e;
}

// Element scan: node counts NCORN, type codes NETYP, counts NP, NE, NEMIN, NPMIN. An inactive
// element (negative code) gets its node count in NCORN2 alone, for the mid-side completion of
// the run-control input; its node numbers are neither checked nor counted here.
void element_scan(bool set_ncorn2) {
    BLK1.NP = 0;
    BLK1.NE = 0;
    const int32_t last = last_coded_element();
    for (int32_t e = 1; e <= last; ++e) {
        const int32_t imat = BLKNOD.IMAT(e);
        if (imat < 0 && set_ncorn2) BLKNOD.NCORN2(e) = slot_count(e);
        if (imat <= 0) continue;
        BLK1.NE = e;
        BLK1.NEMIN = std::min(BLK1.NEMIN, e);
        const int32_t slots = int32_t(MEU);
        int32_t ncorn = slots;
        for (int32_t k = 1; k <= slots; ++k) {
            const int32_t node = BLKNOD.NOP(e, k);
            if (node != 0) {
                if (node < 0 || node > BLK1.MAXP) {
                    const std::string what = "NODE OF ELEMENT " + std::to_string(e);
                    range_stop({"GETGEO", "EL CARD/GEOMETRY FILE"}, what, node);
                }
                BLK1.NP = std::max(BLK1.NP, node);
                BLK1.NPMIN = std::min(BLK1.NPMIN, node);
            } else if (k < slots && BLKNOD.NOP(e, k + 1) == 0) {
                ncorn = k - 1;
                break;
            }
        }
        BLKNOD.NCORN(e) = ncorn;
        if (set_ncorn2) BLKNOD.NCORN2(e) = ncorn;
        int32_t netyp = 6;
        if (ncorn == 7) netyp = 19;
        else if (ncorn > 5) netyp = 16;
        else if (imat > 900) netyp = 17;
        else if (ncorn > 3) netyp = 18;
        BLKNOD.NETYP(e) = netyp;
    }
}

void node_cards() {
    static const io::Format fmt("I8, 3E8.0");
    while (card_is("ND")) {
        int32_t J = 0;
        double x = 0.0, y = 0.0;
        float ao = 0.0f;
        read_card(fmt, {&J, &x, &y, &ao});
        check_node_number("ND CARD", J);
        BLKXYZ.CORD(J, 1) = x;
        BLKXYZ.CORD(J, 2) = y;
        BLKNOD.AO(J) = ao;
        next_card();
    }
}

void part2_default() {
    for (int32_t n = 1; n <= BLK1.NP; ++n)
        if (BLKNOD.P2A(n) == 0.0f && BLKNOD.P2B(n) == 0.0f) BLKNOD.P2A(n) = BLKNOD.AO(n);
}

void width_cards() {
    static const io::Format fmt("I8, 6F8.0");
    while (card_is("WD")) {
        int32_t J = 0;
        float w[6] = {};
        read_card(fmt, {&J, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]});
        check_node_number("WD CARD", J);
        BLKNOD.WIDTH(J) = w[0];
        BLKNOD.SS1(J) = w[1];
        BLKNOD.SS2(J) = w[2];
        BLKNOD.WIDS(J) = w[3];
        if (w[5] != 0.0f) BLKNOD.P2A(J) = w[4];
        BLKNOD.P2B(J) = w[5];
        next_card();
    }
}

// Plan distance between nodes a and b: the coordinate differences, taken of the 8-byte
// coordinates and held as 4-byte reals, then the distance in 4-byte arithmetic.
float plan_distance(int32_t a, int32_t b) {
    const float dx = float(BLKXYZ.CORD(b, 1) - BLKXYZ.CORD(a, 1));
    const float dy = float(BLKXYZ.CORD(b, 2) - BLKXYZ.CORD(a, 2));
    return std::sqrt(dx * dx + dy * dy);
}

// The mid-side node of side k of an element of `count` nodes and the corners it lies between
// (the last side closes on slot 1).
struct Side {
    int32_t m, a, b;
};
Side side(int32_t e, int32_t k, int32_t count) {
    return {BLKNOD.NOP(e, k), BLKNOD.NOP(e, k - 1), BLKNOD.NOP(e, k + 1 > count ? 1 : k + 1)};
}

// Bed elevation, channel section and (when not given) position of the mid-side nodes.
void midside_completion() {
    const double unset = double(BLK1.UNSET);
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const int32_t imat = BLKNOD.IMAT(e);
        if (imat < 1 || imat > 900) continue;
        int32_t count = BLKNOD.NCORN(e);
        if (count == 5) {
            const int32_t m = BLKNOD.NOP(e, 3), a = BLKNOD.NOP(e, 4), b = BLKNOD.NOP(e, 5);
            if (m > 0 && a > 0 && b > 0) {
                BLKNOD.AO(m) = (BLKNOD.AO(a) + BLKNOD.AO(b)) / 2.0f;
                if (BLKXYZ.CORD(m, 1) <= unset) {
                    BLKXYZ.CORD(m, 1) = (BLKXYZ.CORD(a, 1) + BLKXYZ.CORD(b, 1)) / 2.0;
                    BLKXYZ.CORD(m, 2) = (BLKXYZ.CORD(a, 2) + BLKXYZ.CORD(b, 2)) / 2.0;
                    BLKNOD.WIDTH(m) = plan_distance(a, b);
                }
                BLKNOD.SS1(m) = 0.0f;
                BLKNOD.SS2(m) = 0.0f;
            }
            count = 3;
        }
        for (int32_t k = 2; k <= count; k += 2) {
            const auto [m, a, b] = side(e, k, count);
            if (m <= 0 || a <= 0 || b <= 0) continue;  // an empty slot has no side
            BLKNOD.AO(m) = (BLKNOD.AO(a) + BLKNOD.AO(b)) / 2.0f;
            if (BLKNOD.WIDTH(a) > 0.0f && BLKNOD.WIDTH(b) > 0.0f) {
                BLKNOD.WIDTH(m) = (BLKNOD.WIDTH(a) + BLKNOD.WIDTH(b)) / 2.0f;
                BLKNOD.WIDS(m) = (BLKNOD.WIDS(a) + BLKNOD.WIDS(b)) / 2.0f;
                BLKNOD.SS1(m) = (BLKNOD.SS1(a) + BLKNOD.SS1(b)) / 2.0f;
                BLKNOD.SS2(m) = (BLKNOD.SS2(a) + BLKNOD.SS2(b)) / 2.0f;
            }
            if (BLKXYZ.CORD(m, 1) <= unset) {
                BLKXYZ.CORD(m, 1) = (BLKXYZ.CORD(a, 1) + BLKXYZ.CORD(b, 1)) / 2.0;
                BLKXYZ.CORD(m, 2) = (BLKXYZ.CORD(a, 2) + BLKXYZ.CORD(b, 2)) / 2.0;
            }
        }
    }
}

// A scale factor of the C2 card that puts a scaled value beyond the range of the 4-byte reals
// the element routines compute in ends the run, naming the factor and the node.
void check_scaled(std::string_view factor, float scale, int32_t n, double scaled) {
    if (std::fabs(scaled) <= double(std::numeric_limits<float>::max())) return;
    char text[96];
    std::snprintf(text, sizeof text, "C2 CARD: %.*s %.7G PUTS NODE %d OUT OF RANGE: %.7G", int(factor.size()),
                  factor.data(), double(scale), int(n), scaled);
    input_error("GETGEO", text);
}

void scale_mesh() {
    const double unset = double(BLK1.UNSET);
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        // A node without coordinates (UNSET) gets them later, from its element's corners.
        const bool given = BLKXYZ.CORD(n, 1) > unset;
        BLKXYZ.CORD(n, 1) = BLKXYZ.CORD(n, 1) * double(BLK1.XSCL);
        BLKXYZ.CORD(n, 2) = BLKXYZ.CORD(n, 2) * double(BLK1.YSCL);
        BLKNOD.AO(n) = BLKNOD.AO(n) * BLK1.ZSCL;
        if (given) {
            check_scaled("X-SCALE FACTOR", BLK1.XSCL, n, BLKXYZ.CORD(n, 1));
            check_scaled("Y-SCALE FACTOR", BLK1.YSCL, n, BLKXYZ.CORD(n, 2));
        }
        check_scaled("Z-SCALE FACTOR", BLK1.ZSCL, n, double(BLKNOD.AO(n)));
    }
}

void check_layer_count(std::string_view card, int32_t nl) {
    verify_index({"GETGEO", card}, "LAYER COUNT", nl, 0, NALYM);
}

// LD1: layer counts by node, nine per card.
void layers_ld1() {
    static const io::Format fmt("9I8");
    if (!card_is("LD1")) {
        if (BLK1.LOUT > 0) io::write_free(BLK1.LOUT, {std::string_view("ERROR -- NO LD1 LINES IN DATA SET")});
        io::write_free(io::CONSOLE_OUT, {std::string_view("ERROR -- NO LD1 LINES IN DATA SET")});
        io::write_free(io::CONSOLE_OUT, {std::string_view("STOP in GETGEO")});
        io::stop_plain_error();
    }
    int32_t first = 1;
    bool first_card = true;
    while (first_card || card_is("LD1 ")) {
        int32_t v[9] = {};
        read_card(fmt, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]});
        for (int32_t i = 0; i < 9; ++i) {
            const int32_t n = first + i;
            if (!first_card && n > BLK1.NP) break;
            check_layer_count("LD1 CARD", v[i]);
            BLKNOD.NDEP(n) = v[i];
        }
        first += 9;
        first_card = false;
        next_card();
    }
}

// One LD2 or LD3 card: node J, layer count NL and the values v[1..7]; with NL = 8 the first
// value of a following continuation card `cont` gives v[8]. Leaves the next card in the
// look-ahead buffer.
void layer_card(std::string_view cont, int32_t& J, int32_t& NL, float (&v)[9]) {
    static const io::Format fmt("2I8, 7F8.0");
    static const io::Format fmt_a("9F8.0");
    read_card(fmt, {&J, &NL, &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]});
    if (NL > int32_t(NALYM)) io::stop_text_error("NALYM MUST BE INCREASED");
    next_card();
    // The eighth layer's fraction lies only on the continuation card: without it the layer
    // would have no thickness to divide by.
    if (NL == 8 && cont == "LD2A" && !card_is(cont))
        input_error("GETGEO", "LD2 CARD OF NODE " + std::to_string(J) + ": 8 LAYERS WITHOUT AN LD2A CARD");
    if (NL == 8 && card_is(cont)) {
        float g[9] = {};
        read_card(fmt_a, {&g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8]});
        v[8] = g[0];
        next_card();
    }
}

// LD2: layer fractions of one node per card (continued by LD2A for eight layers).
void layers_ld2() {
    static const io::Format fmt_id("1X, A3");
    while (true) {
        io::write(io::CONSOLE_OUT, fmt_id, {std::string_view(BLKCHR.CARDID).substr(0, 3)});
        if (!card_is("LD2")) return;
        int32_t J = 0, NL = 0;
        float f[9] = {};  // f[1..8]
        layer_card("LD2A", J, NL, f);
        if (J > BLK1.MAXP) return;
        if (J > int32_t(MLAY)) mlay_stop(J);
        if (J < 1) range_stop({"GETGEO", "LD2 CARD"}, "NODE NUMBER", J);
        for (int32_t k = 1; k <= NL; ++k) BLKLAY.LAYFR(J, k) = f[k] <= 0.0f ? 1.0f : f[k];
        BLKNOD.NDEP(J) = NL;
    }
}

// Layer division of node n by the interface elevations E(1..NL) (E(0) = ELEV).
void divide_layers(int32_t n, const float* E, int32_t NL) {
    const float e0 = BLK1.ELEV;
    const float ao = BLKNOD.AO(n);
    const float D = e0 - ao;
    if (NL == 1 || ao > e0 - 1.15f * (e0 - E[1])) {
        BLKLAY.LAYFR(n, 1) = 1.0f;
        BLKNOD.NDEP(n) = 1;
        return;
    }
    BLKLAY.LAYFR(n, 1) = (e0 - E[1]) / D;
    for (int32_t m = 2;; ++m) {
        if (m == NL || ao > E[m - 1] - 1.15f * (E[m - 1] - E[m])) {
            BLKLAY.LAYFR(n, m) = (E[m - 1] - ao) / D;
            BLKNOD.NDEP(n) = m;
            return;
        }
        BLKLAY.LAYFR(n, m) = (E[m - 1] - E[m]) / D;
    }
}

// LD3: layer-interface elevations for all surface nodes (J = 0) or one node.
void layers_ld3() {
    static const io::Format fmt_list("' THE FOLLOWING LAYER ELEVATIONS HAVE BEEN SPECIFIED', /, (8F9.2)");
    while (card_is("LD3")) {
        int32_t J = 0, NL = 0;
        float E[9] = {};  // E[1..8]; E[0] unused here
        layer_card("LD3A", J, NL, E);
        if (J == 0) {
            io::Items items;
            for (int32_t k = 1; k <= NL; ++k) items << E[k];
            if (BLK1.LOUT > 0) io::write(BLK1.LOUT, fmt_list, items);
            if (NL >= 1 && BLK1.NPSURF > int32_t(MLAY)) mlay_stop(BLK1.NPSURF);
            for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
                if (NL < 1) BLKNOD.NDEP(n) = 0;
                else divide_layers(n, E, NL);
            }
        } else if (J <= BLK1.MAXP) {
            if (J > int32_t(MLAY)) mlay_stop(J);
            if (J < 1) range_stop({"GETGEO", "LD3 CARD"}, "NODE NUMBER", J);
            if (NL < 1) BLKNOD.NDEP(J) = NL;
            else divide_layers(J, E, NL);
        } else {
            return;
        }
    }
}

void layer_input() {
    const int32_t ndp = BLK1.NDP;
    if (ndp == 1) layers_ld1();
    else if (ndp == -1) layers_ld2();
    else if (ndp == 2) layers_ld3();
    else if (ndp <= -2) {
        const int32_t nl = -ndp - 1;
        check_layer_count("C1 CARD (NDP)", nl);
        for (int32_t n = 1; n <= BLK1.NP; ++n) BLKNOD.NDEP(n) = nl;
    }
}

// A copy node wherever a junction element meets a layered node.
void junction_copy_nodes() {
    static const io::Format fmt("A, I5, A");
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (BLKNOD.NETYP(e) != 18) continue;
        const int32_t o = BLKNOD.NOP(e, 3);
        if (o <= 0 || BLKNOD.NDEP(o) <= 1) continue;
        const int32_t c = BLK1.NP + 1;
        if (c > BLK1.MAXP) range_stop({"GETGEO", "JUNCTION ELEMENT"}, "COPY NODE NUMBER", c);
        if (o > int32_t(MLAY)) mlay_stop(o);
        if (c > int32_t(MLAY)) mlay_stop(c);
        BLK1.NP = c;
        BLK1.NPSURF = c;
        BLKNOD.NDEP(c) = BLKNOD.NDEP(o);
        BLKNOD.NOP(e, 19) = o;
        BLKNOD.NOP(e, 3) = c;
        BLKNOD.NOPS(e, 3) = c;
        if (BLK1.LOUT > 0)
            io::write(BLK1.LOUT, fmt, {std::string_view(" NODE"), c, std::string_view(" ADDED AT 2D TO 3D JUNCTION")});
        BLKXYZ.CORD(c, 1) = BLKXYZ.CORD(o, 1);
        BLKXYZ.CORD(c, 2) = BLKXYZ.CORD(o, 2);
        BLKNOD.AO(c) = BLKNOD.AO(o);
        BLKNOD.WIDTH(c) = BLKNOD.WIDTH(o);
        BLKNOD.WIDS(c) = BLKNOD.WIDS(o);
        BLKNOD.SS1(c) = BLKNOD.SS1(o);
        BLKNOD.SS2(c) = BLKNOD.SS2(o);
        for (int32_t k = 1; k <= BLKNOD.NDEP(o) - 1 && k <= int32_t(NALYM); ++k)
            BLKLAY.LAYFR(c, k) = BLKLAY.LAYFR(o, k);
    }
}

// Five-node elements: the middle node sits at the midpoint of nodes 4 and 5 and carries the
// plan distance between them as its width, without side slopes. Inactive elements are left
// alone: their node numbers are not checked, and they carry nothing.
void five_node_elements() {
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (BLKNOD.NCORN2(e) != 5 || BLKNOD.IMAT(e) < 1 || BLKNOD.IMAT(e) > 900) continue;
        const int32_t m = BLKNOD.NOP(e, 3), a = BLKNOD.NOP(e, 4), b = BLKNOD.NOP(e, 5);
        if (m <= 0 || a <= 0 || b <= 0) continue;
        BLKXYZ.CORD(m, 1) = (BLKXYZ.CORD(a, 1) + BLKXYZ.CORD(b, 1)) / 2.0;
        BLKXYZ.CORD(m, 2) = (BLKXYZ.CORD(a, 2) + BLKXYZ.CORD(b, 2)) / 2.0;
        if (BLKNOD.SS1(m) != 0.0f || BLKNOD.SS2(m) != 0.0f) {
            io::write_free(io::CONSOLE_OUT,
                           {std::string_view(" **ERROR**  SIDE SLOPES AT NODE"), m, std::string_view(" NON-ZERO")});
            io::write_free(io::CONSOLE_OUT, {std::string_view("   VALUES FORCED TO ZERO")});
            BLKNOD.SS1(m) = 0.0f;
            BLKNOD.SS2(m) = 0.0f;
        }
        BLKNOD.WIDTH(m) = plan_distance(a, b);
    }
}

// A network read back: the mid-side nodes of the surface elements that keep their form (one-
// and two-dimensional ones) get the storage widths that the mid-side completion gave them, the
// means of their corners' (the file does not hold them).
void midside_storage_widths() {
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        const int32_t imat = BLKNOD.IMAT(e);
        const int32_t ncorn = BLKNOD.NCORN(e);
        if (imat < 1 || imat > 900 || ncorn > 8) continue;
        const int32_t count = ncorn == 5 ? 3 : ncorn;
        for (int32_t k = 2; k <= count; k += 2) {
            const auto [m, a, b] = side(e, k, count);
            if (m <= 0 || a <= 0 || b <= 0) continue;
            if (BLKNOD.WIDTH(a) > 0.0f && BLKNOD.WIDTH(b) > 0.0f)
                BLKNOD.WIDS(m) = (BLKNOD.WIDS(a) + BLKNOD.WIDS(b)) / 2.0f;
        }
    }
}

constexpr InputSite NETWORK_FILE{"GETGEO", "3-D GEOMETRY FILE"};

// The three-dimensional geometry file: one record (framed or raw) as INPUT writes it.
void read_3d_file() {
    const int ch = BLK1.I3DGEO;
    const bool framed = io::channel_form(ch) == io::Form::Unformatted;
    std::vector<uint8_t> bytes = framed ? io::read_record(ch) : io::read_raw(ch, 16);
    io::ByteReader head(bytes, ch);
    const int32_t npf = head.i4();
    const int32_t nef = head.i4();
    const int32_t npsurf = head.i4();
    const int32_t ne3d = head.i4();
    verify_index(NETWORK_FILE, "NODE COUNT", npf, 0, BLK1.MAXP);
    verify_index(NETWORK_FILE, "ELEMENT COUNT", nef, 1, BLK1.MAXE);
    verify_index(NETWORK_FILE, "SURFACE NODE COUNT", npsurf, 0, npf);
    verify_index(NETWORK_FILE, "NE3D", ne3d, 0, BLK1.MAXE);
    BLK1.NPSURF = npsurf;
    BLK1.NE3D = ne3d;
    std::size_t offset = 16;
    if (!framed) {
        const std::size_t rest = std::size_t(npf) * 60 + std::size_t(npsurf) * 8 + std::size_t(nef) * 96;
        bytes = io::read_raw(ch, rest);
        offset = 0;
    }
    io::ByteReader in(bytes.data() + offset, bytes.size() - offset, ch);
    for (int32_t n = 1; n <= npf; ++n) {
        for (int32_t k = 1; k <= 3; ++k) {
            BLKXYZ.CORD(n, k) = in.r8();
            BLKEST.BCV(n, k) = in.r4();
        }
        BLKNOD.ALFA(n) = in.r4();
        BLKNOD.NFIX(n) = in.i4();
        (void)in.i4();
        BLKNOD.AO(n) = in.r4();
        BLKNOD.NSURF(n) = in.i4();
        // The surface node of a column node indexes the node tables.
        if (BLKNOD.NSURF(n) < -npf || BLKNOD.NSURF(n) > npf)
            range_stop(NETWORK_FILE, "NSURF OF NODE " + std::to_string(n), BLKNOD.NSURF(n));
    }
    for (int32_t n = 1; n <= npsurf; ++n) {
        BLKNOD.NDEP(n) = in.i4();
        BLKNOD.NBELOW(n) = in.i4();
        if (BLKNOD.NBELOW(n) < 0 || BLKNOD.NBELOW(n) > npf)
            range_stop(NETWORK_FILE, "NBELOW OF NODE " + std::to_string(n), BLKNOD.NBELOW(n));
    }
    for (int32_t e = 1; e <= nef; ++e) {
        for (int32_t k = 1; k <= int32_t(MEU); ++k) BLKNOD.NOP(e, k) = in.i4();
        BLKNOD.NCORN(e) = in.i4();
        (void)in.i2();
        BLKNOD.IMAT(e) = in.i2();
        BLKNOD.TH(e) = in.r4();
        BLKNOD.ELORD(e) = in.i4();
        // The network's order lists every element: an entry outside it has no element to take.
        verify_index(NETWORK_FILE, "ORDER ENTRY OF ELEMENT " + std::to_string(e), BLKNOD.ELORD(e), 1, nef);
    }
    for (int32_t n = 1; n <= npf; ++n) BLKNOD.WIDTH(n) = in.r4();
}

// The mesh of the two-dimensional path comes from the geometry file and the EL cards: without
// an active element from either there is no mesh to build the network on. (The geometry
// reader refuses a file without one; EL cards may still take every element out.)
void require_mesh() {
    if (BLK1.NE > 0) return;
    input_error("GETGEO", BLK1.IGEO <= 0
                              ? "NO MESH READ: NO GEOMETRY FILE (INBNGEO) NAMED AND NO ACTIVE ELEMENT ON AN EL CARD"
                              : "NO MESH READ: THE EL CARDS LEAVE NO ACTIVE ELEMENT OF THE GEOMETRY FILE (INBNGEO)");
}

void three_d_path() {
    int32_t npf = 0, nef = 0, nclf = 0;
    GETGEOMS(npf, nef, nclf);
    read_3d_file();
    static const io::Format fmt("22I3, F6.0");
    while (card_is("EL3D")) {
        int32_t v[22] = {};
        float th = 0.0f;
        io::Targets t;
        for (int32_t& x : v) t << x;
        t << th;
        read_card(fmt, t);
        check_element_number("EL3D CARD", v[0]);
        for (int32_t k = 1; k <= 20; ++k) BLKNOD.NOP(v[0], k) = v[k];
        BLKNOD.IMAT(v[0]) = v[21];
        BLKNOD.TH(v[0]) = th;
        next_card();
    }
    // Surface nodes of every element of the network.
    for (int32_t e = 1; e <= BLK1.NE3D; ++e) {
        int32_t count = 0;
        for (int32_t k = 1; k <= BLKNOD.NCORN(e) && k <= int32_t(MEU); ++k) {
            const int32_t node = BLKNOD.NOP(e, k);
            if (node > BLK1.NPSURF) continue;
            if (count == 8) range_stop(NETWORK_FILE, "SURFACE NODES OF ELEMENT " + std::to_string(e), count + 1);
            BLKNOD.NOPS(e, ++count) = node;
        }
        BLKNOD.NCORN2(e) = count;
    }
    element_scan(false);
    BLK1.NE3D = BLK1.NE;
    node_cards();
    part2_default();
    width_cards();
    five_node_elements();
    restore_network();
    midside_storage_widths();
}

}  // namespace

void GETGEO() {
    if (BLK1.I3DGEO > 0) {
        three_d_path();
        return;
    }
    int32_t npf = 0, nef = 0, nclf = 0;
    GETGEOMS(npf, nef, nclf);

    static const io::Format fmt_el("10I4, F8.0");
    while (card_is("EL")) {
        int32_t J = 0, imat = 0;
        int32_t nop[8] = {};
        float th = 0.0f;
        read_card(fmt_el, {&J, &nop[0], &nop[1], &nop[2], &nop[3], &nop[4], &nop[5], &nop[6], &nop[7], &imat, &th});
        check_element_number("EL CARD", J);
        for (int32_t k = 1; k <= 8; ++k) BLKNOD.NOP(J, k) = nop[k - 1];
        BLKNOD.IMAT(J) = imat;
        BLKNOD.TH(J) = th;
        next_card();
    }
    // The 2-byte copy of the surface connectivity (low 16 bits of each node number) of the
    // active elements; an element of another code keeps its words (stored back as they are, a
    // choice without a branch that the compiler does in vector lanes).
    const int32_t last = last_coded_element();
    for (int32_t k = 1; k <= 8; ++k) {
        const int32_t* imat = &BLKNOD.IMAT(1);
        const int32_t* nop = &BLKNOD.NOP(1, k);
        int32_t* nops = &BLKNOD.NOPS(1, k);
        for (int32_t i = 0; i < last; ++i) nops[i] = imat[i] > 0 ? int32_t(int16_t(nop[i] & 0xFFFF)) : nops[i];
    }
    element_scan(true);
    require_mesh();
    BLK1.NPSURF = BLK1.NP;
    BLK1.NESURF = BLK1.NE;
    BLK1.NE3D = BLK1.NE;

    node_cards();
    part2_default();
    width_cards();
    midside_completion();
    scale_mesh();
    layer_input();
    if (BLK1.NDP != -1 && BLK1.O2DGEO > 0) io::stop_text_error(" GETGEO - Need some adjustment on outgeo files");
    if (BLK1.NDP != 0 && BLK1.LOUT > 0) {
        static const io::Format fmt_ndep("///, 10X, '    INPUT VALUES OF NDEP BY NODE', /, (10I5)");
        io::Items items;
        items.add(BLKNOD.NDEP.data(), std::size_t(std::max(BLK1.NP, 0)));
        io::write(BLK1.LOUT, fmt_ndep, items);
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) BLKNOD.NDEP(n) += 1;
    junction_copy_nodes();
    five_node_elements();
}

}  // namespace model
