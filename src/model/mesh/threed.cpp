#include "model/mesh/threed.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklay.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/fill_changed.hpp"
#include "model/common/input_stop.hpp"

namespace model {
namespace {

// Levels of node n (layers + 1); an empty slot counts as unlayered.
int32_t levels(int32_t n) { return n > 0 ? BLKNOD.NDEP(n) : 1; }

// Fraction of layer i at node g. The layer table has rows for the first MLAY nodes only; a node
// beyond it has layers of equal thickness, the table's reset value.
float layer_fraction(int32_t g, int32_t i) { return g <= int32_t(MLAY) ? BLKLAY.LAYFR(g, i) : 1.0f; }

// The nodes under a surface node g: position 0 is g, position i > 0 node NBELOW(g) + i. A corner
// column steps 2 positions per layer (its mid-height node, then its layer node), a mid-side
// column 1. A node without a column has no positions below it. A column with no layer left has
// ended: every node it gives is its last node, and it does not advance.
struct Column {
    int32_t g = 0;
    int32_t step = 2;
    int32_t len = 0;  // positions below the surface
    int32_t pos = 0;  // top of the current layer

    Column() = default;
    Column(int32_t node, int32_t step_) : g(node), step(step_) {
        if (node > 0 && BLKNOD.NBELOW(node) > 0) len = BLKNOD.NDEP(node) - 1;
    }
    int32_t at(int32_t i) const { return i == 0 ? g : BLKNOD.NBELOW(g) + i; }
    bool goes_on() const { return pos + step <= len; }
    int32_t last() const { return at(len); }
    int32_t T() const { return goes_on() ? at(pos) : last(); }
    int32_t M() const { return goes_on() ? at(pos + 1) : last(); }
    int32_t B() const { return goes_on() ? at(pos + step) : last(); }
    void advance() {
        if (goes_on()) pos += step;
    }
    int32_t layers() const { return len / step; }
};

// The network under construction: the new element order (0 marks a place kept for a volume
// element, slice or copy of a later pass), and what is being built, for the overflow report.
class Network {
public:
    // The counters of the moment on the listing, "STOP in THREED" on the console, code 8120.
    [[noreturn]] void overflow() const {
        static const io::Format f("'  ERROR ', /, '     NP    NCP   MAXP     NE      K    IHH    NET   MAXE', /, 8I7");
        const int32_t net = element_ >= 1 && element_ <= BLK1.MAXE ? BLKNOD.NETYP(element_) : 0;
        if (BLK1.LOUT > 0)
            io::write(BLK1.LOUT, f, {BLK1.NP, column_, BLK1.MAXP, BLK1.NE, element_, layer_, net, BLK1.MAXE});
        io::write_free(io::CONSOLE_OUT, {std::string_view("STOP in THREED")});
        io::stop_code(8120);
    }

    void working_on(int32_t element, int32_t layer) {
        element_ = element;
        layer_ = layer;
        column_ = 0;
    }
    void making_column(int32_t g) { column_ = g; }

    int32_t new_node() {
        if (BLK1.NP >= BLK1.MAXP) overflow();
        return ++BLK1.NP;
    }

    // The next element number, its node slots and per-element values cleared.
    int32_t new_element() {
        if (BLK1.NE >= BLK1.MAXE) overflow();
        const int32_t n = ++BLK1.NE;
        for (int32_t k = 1; k <= int32_t(MEU); ++k) BLKNOD.NOP(n, k) = 0;
        BLKNOD.NOLAY(n) = 0;
        BLKNOD.TH(n) = 0.0f;
        BLKNOD.AREA(n) = 0.0f;
        return n;
    }

    // A new element of a later pass, which takes the first kept place at or after the last one
    // filled (after the order's end when none is left).
    int32_t new_placed_element() {
        const int32_t n = new_element();
        while (fill_ < order_.size() && order_[fill_] != 0) ++fill_;
        if (fill_ < order_.size()) order_[fill_++] = n;
        else append(n);
        return n;
    }

    void append(int32_t e) {
        if (order_.size() >= std::size_t(BLK1.MAXE)) overflow();
        order_.push_back(e);
    }
    void keep_places(int32_t count) {
        for (int32_t i = 0; i < count; ++i) append(0);
    }

    // The new order into ELORD. Places are kept only for what the volume pass builds; any still
    // empty (after an element whose layers are refused) close up, so no 0 stands in the order.
    void store_order() const {
        int32_t i = 0;
        for (int32_t e : order_)
            if (e != 0) BLKNOD.ELORD(++i) = e;
    }

    void specification_error() { specification_error_ = true; }
    bool had_specification_error() const { return specification_error_; }

private:
    std::vector<int32_t> order_;
    std::size_t fill_ = 0;
    int32_t element_ = 0, layer_ = 0, column_ = 0;
    bool specification_error_ = false;
};

// ---- Columns ----------------------------------------------------------------------------

// Layer elevations of corner node g with L layers: z(0) = ELEV, z(i) = z(i-1) - LAYFR(g, i) / (S / D)
// with S the sum of the fractions and D the depth, z(L) = AO(g). The run stops on a node whose bed
// is at or above the surface or whose elevations do not fall from layer to layer.
void layer_elevations(int32_t g, int32_t L, float* z) {
    float S = 0.0f;
    for (int32_t i = 1; i <= L; ++i) S += layer_fraction(g, i);
    const float D = BLK1.ELEV - BLKNOD.AO(g);
    if (!(D > 0.0f)) input_error("THREED", "LAYERED NODE " + std::to_string(g) + ": BED AT OR ABOVE THE SURFACE");
    const float per_depth = S / D;
    z[0] = BLK1.ELEV;
    for (int32_t i = 1; i <= L; ++i) {
        z[i] = i == L ? BLKNOD.AO(g) : z[i - 1] - layer_fraction(g, i) / per_depth;
        if (!(z[i] < z[i - 1]))
            input_error("THREED", "LAYERED NODE " + std::to_string(g) + ": LAYER " + std::to_string(i) +
                                      " OF ZERO OR NEGATIVE THICKNESS");
    }
}

// Boundary values of node g's constituents copied to node n.
void copy_boundary_values(int32_t g, int32_t n) {
    const int32_t nq = std::min(BLK1.NQAL, int32_t(MQL));
    for (int32_t k = 1; k <= nq; ++k) BLKEST.BCV(n, k) = BLKEST.BCV(g, k);
}

void corner_column(Network& net, int32_t g) {
    Blknod& d = BLKNOD;
    BLKXYZ.CORD(g, 3) = double(BLK1.ELEV);
    d.NSURF(g) = g;
    const int32_t L = d.NDEP(g) - 1;
    if (L < 1) return;
    float z[NALYM + 1];
    layer_elevations(g, L, z);
    net.making_column(g);
    d.NBELOW(g) = BLK1.NP;
    for (int32_t i = 1; i <= L; ++i) {
        const int32_t mid = net.new_node();
        d.NSURF(mid) = g;
        d.NFIX(mid) = d.NFIX(g);
        d.ALFA(mid) = d.ALFA(g);
        copy_boundary_values(g, mid);
        const int32_t n = net.new_node();
        BLKXYZ.CORD(n, 1) = BLKXYZ.CORD(g, 1);
        BLKXYZ.CORD(n, 2) = BLKXYZ.CORD(g, 2);
        BLKXYZ.CORD(n, 3) = double(z[i]);
        d.WIDTH(n) = d.WIDTH(g);
        d.SS1(n) = d.SS1(g);
        d.SS2(n) = d.SS2(g);
        d.NFIX(n) = d.NFIX(g);
        d.AO(n) = d.AO(g);
        d.ALFA(n) = d.ALFA(g);
        d.NSURF(n) = g;
        copy_boundary_values(g, n);
    }
}

// Mid-side node g between corners a and b: as many layers as the deeper corner, none when
// either corner is unlayered.
void midside_column(Network& net, int32_t g, int32_t a, int32_t b) {
    Blknod& d = BLKNOD;
    const int32_t la = levels(a), lb = levels(b);
    d.NDEP(g) = (la == 1 || lb == 1) ? 1 : std::max(la, lb);
    BLKXYZ.CORD(g, 3) = double(BLK1.ELEV);
    const int32_t L = d.NDEP(g) - 1;
    if (L < 1) return;
    net.making_column(g);
    d.NBELOW(g) = BLK1.NP;
    const bool placed = BLKXYZ.CORD(g, 1) > double(BLK1.UNSET);
    for (int32_t i = 1; i <= L; ++i) {
        const int32_t n = net.new_node();
        d.NFIX(n) = d.NFIX(g);
        copy_boundary_values(g, n);
        d.NSURF(n) = g;
        d.ALFA(n) = d.ALFA(g);
        if (placed) {
            BLKXYZ.CORD(n, 1) = BLKXYZ.CORD(g, 1);
            BLKXYZ.CORD(n, 2) = BLKXYZ.CORD(g, 2);
            d.WIDTH(n) = d.WIDTH(g);
            d.SS1(n) = d.SS1(g);
            d.SS2(n) = d.SS2(g);
        }
    }
}

void make_columns(Network& net) {
    const Blknod& d = BLKNOD;
    const int32_t np0 = BLK1.NP;
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        BLKNOD.NOLAY(e) = 0;
        if (d.IMAT(e) <= 0 || d.NETYP(e) == 17 || d.NETYP(e) == 19) continue;
        net.working_on(e, 0);
        int32_t n = 8;
        if (d.NOP(e, 7) == 0) n = 6;
        if (d.NOP(e, 6) == 0 || d.NOP(e, 4) == 0) n = 3;
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t g = d.NOP(e, k);
            if (g <= 0 || d.NBELOW(g) >= 1) continue;
            if (k % 2 == 0) midside_column(net, g, d.NOP(e, k - 1), d.NOP(e, k == n ? 1 : k + 1));
            else corner_column(net, g);
        }
    }
    for (int32_t n = 1; n <= np0; ++n) {
        if (BLKNOD.NSURF(n) > 0) BLKNOD.NDEP(n) = 2 * BLKNOD.NDEP(n) - 1;
        else BLKNOD.NSURF(n) = -n;
    }
}

// ---- Faces ------------------------------------------------------------------------------

// Node count of element e from its own slots: 8; 7 with slot 8 empty; 6 with slots 7 and 8
// empty; 5 with slot 6 empty; 3 with slots 4 and 5 empty.
int32_t face_node_count(int32_t e) {
    const Blknod& d = BLKNOD;
    int32_t n = 8;
    if (d.NOP(e, 8) == 0) n = 7;
    if (d.NOP(e, 7) == 0 && d.NOP(e, 8) == 0) n = 6;
    if (d.NOP(e, 6) == 0) n = 5;
    if (d.NOP(e, 4) == 0 && d.NOP(e, 5) == 0) n = 3;
    return n;
}

int32_t new_face(Network& net, int32_t imat, int32_t parent, int32_t netyp, int32_t ncorn) {
    const int32_t f = net.new_element();
    BLKNOD.IMAT(f) = imat;
    BLKLOD.LAYREF(f) = -parent;
    BLKNOD.NETYP(f) = netyp;
    BLKNOD.NCORN(f) = ncorn;
    return f;
}

void make_faces(Network& net) {
    Blknod& d = BLKNOD;
    const int32_t ne0 = BLK1.NE;
    for (int32_t e = 1; e <= ne0; ++e) {
        const int32_t imat = d.IMAT(e);
        if (imat <= 0) continue;
        const int32_t n = face_node_count(e);
        // Special elements keep the node count the geometry input gave them.
        if (imat < 901 || imat > 999) d.NCORN(e) = n;
        const int32_t c = n == 5 ? 3 : n;
        bool layered = true;
        for (int32_t k = 1; k <= c; ++k) layered = layered && levels(d.NOP(e, k)) != 1;
        if (!layered) {
            d.NOLAY(e) = 1;
            continue;
        }
        if (d.NETYP(e) == 17) continue;
        net.working_on(e, 0);
        const int32_t bed = new_face(net, imat + 2000, e, c == 3 ? 2 : 12, c);
        for (int32_t k = 1; k <= c; ++k) d.NOP(bed, k) = Column(d.NOP(e, k), 2).last();
        BLKLOD.ELWK3(e) = bed;
        const int32_t top = new_face(net, imat + 1000, e, c == 3 ? 1 : 11, c);
        for (int32_t k = 1; k <= c; ++k) d.NOP(top, k) = d.NOP(e, k);
    }
}

// ---- Side faces and the new order -------------------------------------------------------

// Nodes of a vertical face between corner columns a, b with mid-side column m in the current
// layer, into slots 1.. of element f: 8 nodes while both corners go on, 6 when one has ended
// (it gives its last node). Returns the node count.
int32_t vertical_face_nodes(int32_t f, const Column& a, const Column& m, const Column& b) {
    int32_t nodes[8];
    int32_t count = 8;
    if (a.goes_on() && b.goes_on()) {
        const int32_t v[8] = {a.T(), a.M(), a.B(), m.B(), b.B(), b.M(), b.T(), m.T()};
        std::copy(v, v + 8, nodes);
    } else if (a.goes_on()) {
        const int32_t v[6] = {a.T(), a.M(), a.B(), m.B(), b.last(), m.T()};
        std::copy(v, v + 6, nodes);
        count = 6;
    } else {
        const int32_t v[6] = {a.last(), m.B(), b.B(), b.M(), b.T(), m.T()};
        std::copy(v, v + 6, nodes);
        count = 6;
    }
    for (int32_t k = 0; k < count; ++k) BLKNOD.NOP(f, k + 1) = nodes[k];
    return count;
}

// Layers of element e: the most of any of its corner columns (corner slots 1, 3, .. < n).
int32_t element_layers(int32_t e, int32_t n) {
    int32_t L = 0;
    for (int32_t k = 1; k <= n; k += 2) L = std::max(L, Column(BLKNOD.NOP(e, k), 2).layers());
    return L;
}

// Copies of special element e that the volume pass makes: one per level of its first node's
// column below the surface, none when that column has a single layer or none.
int32_t special_copies(int32_t e) {
    const int32_t d = levels(BLKNOD.NOP(e, 1));
    return BLKNOD.IMAT(e) > 0 && d > 2 ? d - 1 : 0;
}

void order_two_dimensional(Network& net, int32_t e) {
    const Blknod& d = BLKNOD;
    const int32_t n = d.NCORN(e);
    const int32_t imat = d.IMAT(e);
    const int32_t L = element_layers(e, n);
    std::vector<std::vector<int32_t>> faces(std::size_t(std::max(L, 1)));
    for (int32_t k = 2; k <= n; k += 2) {
        const int32_t m = d.NOP(e, k);
        if (m <= 0 || d.NBOUND(m) == 0.0f || imat % 100 > 90) continue;
        Column a(d.NOP(e, k - 1), 2), mid(m, 1), b(d.NOP(e, k == n ? 1 : k + 1), 2);
        for (int32_t layer = 1; layer <= L && (a.goes_on() || b.goes_on()); ++layer) {
            net.working_on(e, layer);
            const int32_t f = net.new_element();
            BLKNOD.IMAT(f) = imat + 3000;
            BLKNOD.NETYP(f) = 13;
            BLKNOD.NCORN(f) = vertical_face_nodes(f, a, mid, b);
            faces[std::size_t(layer - 1)].push_back(f);
            a.advance();
            mid.advance();
            b.advance();
        }
    }
    const int32_t bed = BLKLOD.ELWK3(e);
    const bool volumes = n == 6 || n == 8;
    net.append(e);
    net.append(bed + 1);
    for (std::size_t j = 0; j < faces.size(); ++j) {
        if (j > 0 && volumes) net.keep_places(1);
        for (int32_t f : faces[j]) net.append(f);
    }
    net.append(bed);
}

void order_one_dimensional(Network& net, int32_t e) {
    const int32_t m = BLKNOD.NOP(e, 2);
    const int32_t bed = BLKLOD.ELWK3(e);
    net.append(e);
    net.append(bed + 1);
    if (m > 0 && BLKNOD.NBOUND(m) != 0.0f) net.keep_places(element_layers(e, 3) - 1);
    net.append(bed);
}

void order_columns(Network& net, const std::vector<int32_t>& old_order) {
    Blknod& d = BLKNOD;
    const int32_t ne0 = int32_t(old_order.size());
    for (int32_t e : old_order) {
        if (e < 1 || e > ne0) {
            net.append(e);
        } else if (d.NETYP(e) == 17) {
            net.append(e);
            net.keep_places(special_copies(e));
        } else if (d.IMAT(e) <= 0 || d.NOLAY(e) == 1) {
            net.append(e);
        } else if (d.NCORN(e) >= 6) {
            order_two_dimensional(net, e);
        } else {
            order_one_dimensional(net, e);
        }
    }
    // The surface nodes of each layered two-dimensional element become its top volume's top face.
    for (int32_t e = 1; e <= ne0; ++e) {
        if (d.IMAT(e) <= 0 || d.NOLAY(e) == 1 || d.NETYP(e) == 17 || d.NCORN(e) < 6) continue;
        const int32_t first = d.NCORN(e) == 8 ? 13 : 10;
        for (int32_t k = 1; k <= 8; ++k) d.NOP(e, first + k - 1) = d.NOP(e, k);
    }
}

// ---- Volume elements --------------------------------------------------------------------

void set_nodes(int32_t f, std::initializer_list<int32_t> nodes) {
    int32_t k = 0;
    for (int32_t n : nodes) BLKNOD.NOP(f, ++k) = n;
}

// A volume element below the top one of element e.
int32_t new_volume(Network& net, int32_t e, int32_t ncorn, int32_t netyp) {
    const int32_t f = net.new_placed_element();
    BLKNOD.IMAT(f) = BLKNOD.IMAT(e);
    BLKNOD.AREA(f) = BLKNOD.AREA(e);
    BLKNOD.TH(f) = BLKNOD.TH(e);
    BLKNOD.NCORN(f) = ncorn;
    BLKNOD.NETYP(f) = netyp;
    return f;
}

void advance_all(Column* col, int32_t n) {
    for (int32_t k = 1; k <= n; ++k) col[k].advance();
}

// Copies of special element e at the levels of its first node's column below the surface. A node
// whose column is shallower (or which has none) gives its column's last node.
void copy_special(Network& net, int32_t e) {
    Blknod& d = BLKNOD;
    const int32_t depth = levels(d.NOP(e, 1));
    const int32_t ncorn = std::clamp(d.NCORN(e), 0, int32_t(MEU));
    for (int32_t l = 2; l <= depth; ++l) {
        net.working_on(e, l);
        const int32_t c = net.new_placed_element();
        for (int32_t k = 1; k <= ncorn; ++k) {
            const Column col(d.NOP(e, k), 1);
            d.NOP(c, k) = col.g <= 0 ? col.g : col.at(std::min(l - 1, col.len));
        }
        d.IMAT(c) = d.IMAT(e);
        d.AREA(c) = d.AREA(e);
        d.NCORN(c) = d.NCORN(e);
        d.NETYP(c) = 17;
    }
}

// Slots 9-14 of a junction slice: the columns under the nodes that stood in slots 4 and 5; slots
// 19 and 20: the top and bottom of the column under the two-dimensional node it joins.
void junction_slots(int32_t f, const Column& c4, const Column& c5, const Column& co) {
    Blknod& d = BLKNOD;
    d.NOP(f, 9) = c4.T();
    d.NOP(f, 10) = c4.M();
    d.NOP(f, 11) = c4.B();
    d.NOP(f, 12) = c5.T();
    d.NOP(f, 13) = c5.M();
    d.NOP(f, 14) = c5.B();
    d.NOP(f, 19) = co.T();
    d.NOP(f, 20) = co.B();
}

// Vertical slices under one-dimensional element e, which becomes the top slice.
void make_slices(Network& net, int32_t e) {
    Blknod& d = BLKNOD;
    const int32_t m = d.NOP(e, 2);
    if (m <= 0 || d.NBOUND(m) == 0.0f) return;
    const bool junction = d.NETYP(e) == 18;
    Column a(d.NOP(e, 1), 2), mid(m, 1), b(d.NOP(e, 3), 2);
    Column c4(d.NOP(e, 4), 2), c5(d.NOP(e, 5), 2), co(d.NOP(e, 19), 1);
    auto advance = [&] {
        for (Column* c : {&a, &mid, &b, &c4, &c5, &co}) c->advance();
    };
    d.IMAT(e) += 5000;
    d.NETYP(e) = junction ? 18 : 15;
    d.NCORN(e) = vertical_face_nodes(e, a, mid, b);
    if (junction) junction_slots(e, c4, c5, co);
    advance();
    for (int32_t layer = 2; a.goes_on() || b.goes_on(); ++layer) {
        net.working_on(e, layer);
        const int32_t s = net.new_placed_element();
        d.IMAT(s) = d.IMAT(e);
        d.AREA(s) = d.AREA(e);
        d.TH(s) = d.TH(e);
        const int32_t count = vertical_face_nodes(s, a, mid, b);
        d.NCORN(s) = count;
        d.NETYP(s) = junction && count == 8 ? 18 : 15;
        if (junction && count == 8) junction_slots(s, c4, c5, co);
        advance();
    }
}

// Brick of the current layer of columns col[1..8].
void brick_nodes(int32_t f, const Column* col) {
    Blknod& d = BLKNOD;
    for (int32_t k = 1; k <= 8; ++k) {
        d.NOP(f, k) = col[k].B();
        d.NOP(f, 12 + k) = col[k].T();
    }
    for (int32_t c = 0; c < 4; ++c) d.NOP(f, 9 + c) = col[2 * c + 1].M();
    d.NCORN(f) = 20;
    d.NETYP(f) = 21;
}

// Next corner slot of a quadrilateral (1, 3, 5, 7) or triangle (1, 3, 5); the mid-side slot
// after corner x is x + 1.
int32_t next_corner(int32_t x, int32_t corners) { return x == 2 * corners - 1 ? 1 : x + 2; }

// Wedge of a quadrilateral layer whose side `ended` (a mid-side slot) has both corners ended.
// Its triangles stand in the planes of the sides after and before the ended one.
void quadrilateral_wedge(int32_t f, const Column* col, int32_t ended) {
    const int32_t c = ended == 8 ? 1 : ended + 1;
    const int32_t c2 = next_corner(c, 4), c3 = next_corner(c2, 4), c4 = next_corner(c3, 4);
    const Column &C = col[c], &C2 = col[c2], &C3 = col[c3], &C4 = col[c4];
    const Column &M12 = col[c + 1], &M23 = col[c2 + 1], &M34 = col[c3 + 1], &M41 = col[c4 + 1];
    set_nodes(f, {C.T(), M12.T(), C2.T(), C2.M(), C2.B(), M12.B(), M41.T(), M23.T(), M23.B(), C4.T(), M34.T(), C3.T(),
                  C3.M(), C3.B(), M34.B()});
}

void specification_error(Network& net, int32_t e, const Column* col) {
    static const io::Format f(
        "/, 5X, 'SPECIFICATION ERROR FOR ELEMENT', I5, /, '  LAYERS AT CORNERS ARE AS FOLLOWS', /, 8I5");
    io::Items items{e};
    for (int32_t k = 1; k <= 8; ++k) items << (levels(col[k].g) - (k % 2 == 1 ? 1 : 0));
    if (BLK1.LOUT > 0) io::write(BLK1.LOUT, f, items);
    net.specification_error();
}

void quadrilateral_volumes(Network& net, int32_t e) {
    Column col[9];
    for (int32_t k = 1; k <= 8; ++k) col[k] = Column(BLKNOD.NOP(e, k), k % 2 == 1 ? 2 : 1);
    brick_nodes(e, col);
    advance_all(col, 8);
    for (int32_t layer = 2;; ++layer) {
        net.working_on(e, layer);
        int32_t going = 0, ended_side = 0;
        for (int32_t c = 1; c <= 7; c += 2) going += col[c].goes_on() ? 1 : 0;
        for (int32_t k = 2; k <= 8; k += 2)
            if (!col[k - 1].goes_on() && !col[k == 8 ? 1 : k + 1].goes_on()) ended_side = k;
        if (going == 0) return;
        if (going == 4) {
            brick_nodes(new_volume(net, e, 20, 21), col);
        } else if (going == 2 && ended_side != 0) {
            quadrilateral_wedge(new_volume(net, e, 15, 22), col, ended_side);
        } else {
            specification_error(net, e, col);
            return;
        }
        advance_all(col, 8);
    }
}

void triangle_volumes(Network& net, int32_t e) {
    Column col[7];
    for (int32_t k = 1; k <= 6; ++k) col[k] = Column(BLKNOD.NOP(e, k), k % 2 == 1 ? 2 : 1);
    auto wedge = [&](int32_t f) {
        Blknod& d = BLKNOD;
        for (int32_t k = 1; k <= 6; ++k) {
            d.NOP(f, k) = col[k].B();
            d.NOP(f, 9 + k) = col[k].T();
        }
        for (int32_t c = 0; c < 3; ++c) d.NOP(f, 7 + c) = col[2 * c + 1].M();
    };
    wedge(e);
    BLKNOD.NCORN(e) = 15;
    BLKNOD.NETYP(e) = 22;
    advance_all(col, 6);
    for (int32_t layer = 2;; ++layer) {
        net.working_on(e, layer);
        int32_t going = 0, ended = 0, goer = 0;
        for (int32_t c = 1; c <= 5; c += 2) {
            if (col[c].goes_on()) {
                ++going;
                goer = c;
            } else {
                ended = c;
            }
        }
        if (going == 0) return;
        if (going == 3) {
            wedge(new_volume(net, e, 15, 22));
        } else if (going == 2) {
            // The ended corner E follows B, and A follows E.
            const int32_t E = ended, A = next_corner(E, 3), B = next_corner(A, 3);
            const Column &cA = col[A], &cB = col[B], &mAB = col[A + 1], &mBE = col[B + 1], &mEA = col[E + 1];
            set_nodes(new_volume(net, e, 13, 23), {cA.B(), mAB.B(), cB.B(), mBE.B(), col[E].last(), mEA.B(), cA.M(),
                                                   cB.M(), cA.T(), mAB.T(), cB.T(), mBE.T(), mEA.T()});
        } else {
            const int32_t A = goer, E1 = next_corner(A, 3), E2 = next_corner(E1, 3);
            const Column &cA = col[A], &mA1 = col[A + 1], &m12 = col[E1 + 1], &m2A = col[E2 + 1];
            set_nodes(new_volume(net, e, 10, 24), {cA.B(), mA1.B(), col[E1].last(), m12.last(), col[E2].last(), m2A.B(),
                                                   cA.M(), mA1.T(), m2A.T(), cA.T()});
        }
        advance_all(col, 6);
    }
}

void make_volumes(Network& net, const std::vector<int32_t>& old_order) {
    Blknod& d = BLKNOD;
    const int32_t ne0 = int32_t(old_order.size());
    for (int32_t e : old_order) {
        BLK1.NE3D = BLK1.NE;
        if (e < 1 || e > ne0) continue;
        net.working_on(e, 1);
        if (d.NETYP(e) == 17) {
            if (special_copies(e) > 0) copy_special(net, e);
        } else if (d.IMAT(e) <= 0 || d.NOLAY(e) == 1) {
            continue;
        } else if (d.NCORN(e) < 6) {
            make_slices(net, e);
        } else if (d.NCORN(e) == 8) {
            quadrilateral_volumes(net, e);
        } else if (d.NCORN(e) == 6) {
            triangle_volumes(net, e);
        }
    }
}

// Type codes of the elements that stay one- or two-dimensional: special elements without copies
// become 7, unlayered (or inactive) junction elements 8.
void unlayered_types(int32_t ne0) {
    Blknod& d = BLKNOD;
    for (int32_t e = 1; e <= ne0; ++e) {
        if (d.NETYP(e) == 17) {
            if (levels(d.NOP(e, 1)) <= 2) d.NETYP(e) = 7;
        } else if ((d.IMAT(e) <= 0 || d.NOLAY(e) == 1) && d.NETYP(e) == 18) {
            d.NETYP(e) = 8;
        }
    }
}

// ---- A network read back -----------------------------------------------------------------

constexpr std::string_view NETWORK_FILE = "3-D GEOMETRY FILE: ";

bool is_slice(int32_t e) { return BLKNOD.IMAT(e) / 1000 == 5 && BLKNOD.NCORN(e) >= 6; }

// A slice under a junction element carries the columns of its two-dimensional side from slot 9.
bool is_junction_slice(int32_t e) { return is_slice(e) && BLKNOD.NOP(e, 9) != 0; }

// A copy of a special element (five nodes at most) at a level below the surface.
bool is_special_copy(int32_t e) {
    const int32_t imat = BLKNOD.IMAT(e);
    return imat > 900 && imat < 1000 && BLKNOD.NCORN(e) <= 5 && BLKNOD.NOP(e, 1) > BLK1.NPSURF;
}

// The elements of the surface mesh: those before the first element THREED made, which is a bed
// face (faces come first) or, in a mesh whose layered elements are all special, a copy.
int32_t surface_elements() {
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const int32_t imat = BLKNOD.IMAT(e);
        const bool copy = is_special_copy(e);
        if (imat / 1000 == 2 || copy) return e - 1;
    }
    return BLK1.NE;
}

// Type code of surface element e as THREED left it; NETYP holds its code from the node count.
int32_t surface_type(int32_t e) {
    const Blknod& d = BLKNOD;
    if (d.NCORN(e) == 20) return 21;
    if (d.NCORN(e) == 15) return 22;
    if (is_slice(e)) return is_junction_slice(e) ? 18 : 15;
    if (d.NETYP(e) == 17) return levels(d.NOP(e, 1)) <= 2 ? 7 : 17;
    if (d.NETYP(e) == 18) {
        for (int32_t k = 1; k <= 3; ++k)
            if (levels(d.NOP(e, k)) == 1) return 8;
    }
    return d.NETYP(e);
}

// Type code of element e made by THREED; 0 when it fits none.
int32_t made_type(int32_t e) {
    const int32_t imat = BLKNOD.IMAT(e);
    const int32_t ncorn = BLKNOD.NCORN(e);
    switch (imat / 1000) {
        case 1: return ncorn == 3 ? 1 : 11;
        case 2: return ncorn == 3 ? 2 : 12;
        case 3: return 13;
        case 5: return is_junction_slice(e) ? 18 : is_slice(e) ? 15 : 0;
        case 0: break;
        default: return 0;
    }
    switch (ncorn) {
        case 20: return 21;
        case 15: return 22;
        case 13: return 23;
        case 10: return 24;
        default: return is_special_copy(e) ? 17 : 0;
    }
}

void restore_types() {
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        if (BLKNOD.IMAT(e) <= 0) continue;
        const int32_t type = e <= BLK1.NESURF ? surface_type(e) : made_type(e);
        if (type == 0)
            input_error("GETGEO", std::string(NETWORK_FILE) + "ELEMENT " + std::to_string(e) +
                                      " IS NONE THAT A NETWORK HOLDS: ITS TYPE CANNOT BE RESTORED");
        BLKNOD.NETYP(e) = type;
        if (type == 18 && is_slice(e)) BLKNOD.NCORN(e) = 8;
    }
}

// Each surface face follows its element in the order, and its bed face is numbered just before
// it: the element's ELWK3, and LAYREF of both faces.
void restore_faces() {
    Blknod& d = BLKNOD;
    for (int32_t e = 1; e <= BLK1.MAXE; ++e) {
        BLKLOD.ELWK3(e) = 0;
        BLKLOD.LAYREF(e) = 0;
    }
    const auto in_mesh = [](int32_t e) { return e >= 1 && e <= BLK1.NE; };
    for (int32_t i = 1; i <= BLK1.NE; ++i) {
        const int32_t top = d.ELORD(i);
        if (!in_mesh(top) || top <= BLK1.NESURF || d.IMAT(top) / 1000 != 1) continue;
        const int32_t e = i > 1 ? d.ELORD(i - 1) : 0;
        const int32_t bed = top - 1;
        if (!in_mesh(e) || e > BLK1.NESURF || d.IMAT(e) <= 0 || bed <= BLK1.NESURF || d.IMAT(bed) / 1000 != 2)
            input_error("GETGEO", std::string(NETWORK_FILE) + "SURFACE FACE " + std::to_string(top) +
                                      " FOLLOWS NO ELEMENT OF THE SURFACE WITH ITS BED FACE BEFORE IT");
        BLKLOD.ELWK3(e) = bed;
        BLKLOD.LAYREF(bed) = -e;
        BLKLOD.LAYREF(top) = -e;
    }
    for (int32_t e = BLK1.NESURF + 1; e <= BLK1.NE; ++e)
        if (d.IMAT(e) / 1000 == 2 && BLKLOD.LAYREF(e) == 0)
            input_error("GETGEO", std::string(NETWORK_FILE) + "BED FACE " + std::to_string(e) +
                                      " BELONGS TO NO ELEMENT OF THE SURFACE");
    for (int32_t e = 1; e <= BLK1.NESURF; ++e)
        if (d.IMAT(e) > 0 && d.NETYP(e) / 10 == 2 && BLKLOD.ELWK3(e) == 0)
            input_error("GETGEO", std::string(NETWORK_FILE) + "VOLUME ELEMENT " + std::to_string(e) +
                                      " OF THE SURFACE HAS NO FACES");
}

// The surface nodes of a top slice as the geometry input gave them: a, m, b (and the two nodes
// of a junction's two-dimensional side).
void restore_slice_surfaces() {
    Blknod& d = BLKNOD;
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        if (d.IMAT(e) <= 0 || !is_slice(e)) continue;
        const bool junction = is_junction_slice(e);
        const int32_t nodes[5] = {d.NOP(e, 1), d.NOP(e, 8), d.NOP(e, 7), junction ? d.NOP(e, 9) : 0,
                                  junction ? d.NOP(e, 12) : 0};
        for (int32_t k = 1; k <= 8; ++k) d.NOPS(e, k) = k <= 5 ? int32_t(int16_t(nodes[k - 1] & 0xFFFF)) : 0;
        d.NCORN2(e) = junction ? 5 : 3;
    }
}

// Below the surface: no column starts, and the nodes that THREED gives their surface node's
// side slopes have them (the layer nodes of a corner column, every node of a mid-side column
// of a placed node).
void restore_columns() {
    Blknod& d = BLKNOD;
    for (int32_t n = BLK1.NPSURF + 1; n <= BLK1.MAXP; ++n) d.NBELOW(n) = 0;
    for (int32_t n = BLK1.NPSURF + 1; n <= BLK1.NP; ++n) {
        const int32_t g = d.NSURF(n);
        if (g < 1 || g > BLK1.NPSURF) continue;
        const bool corner = d.NSURF(g) == g;
        const bool sloped = corner ? (n - d.NBELOW(g)) % 2 == 0 : BLKXYZ.CORD(g, 1) > double(BLK1.UNSET);
        if (!sloped) continue;
        d.SS1(n) = d.SS1(g);
        d.SS2(n) = d.SS2(g);
    }
}

}  // namespace

void restore_network() {
    BLK1.NESURF = surface_elements();
    restore_types();
    restore_faces();
    restore_slice_surfaces();
    restore_columns();
}

void THREED() {
    BLK1.UNSET = -1.0E20f;
    // Most of these words hold 0 already (the layer nodes' and the tables' ends): only the
    // cache lines with another word are written.
    if (BLK1.MAXP > 0) fill_changed(&BLKNOD.NBELOW(1), std::size_t(std::min(BLK1.MAXP, int32_t(MNP))), 0);
    if (BLK1.MAXE > 0) {
        const std::size_t elements = std::size_t(std::min(BLK1.MAXE, int32_t(MEL)));
        fill_changed(&BLKLOD.ELWK3(1), elements, 0);
        fill_changed(&BLKLOD.LAYREF(1), elements, 0);
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        const int32_t layers = BLKNOD.NDEP(n) - 1;
        if (layers < 0 || layers > int32_t(NALYM))
            range_stop({"THREED", "LAYER DEFINITION"}, "LAYER COUNT OF NODE " + std::to_string(n), layers);
    }

    const int32_t ne = BLK1.NE;
    std::vector<int32_t> old_order(std::size_t(std::max(ne, 0)));
    for (int32_t i = 1; i <= ne; ++i) old_order[std::size_t(i - 1)] = BLKNOD.ELORD(i);

    Network net;
    make_columns(net);
    make_faces(net);
    order_columns(net, old_order);
    make_volumes(net, old_order);
    unlayered_types(ne);
    net.store_order();

    if (net.had_specification_error()) {
        for (int ch : {BLK1.LOUT, io::CONSOLE_OUT})
            if (ch == io::CONSOLE_OUT || (ch > 0 && io::is_open(ch)))
                io::write_free(ch, {std::string_view("STOP in THREED")});
        io::stop_plain_error();
    }
}

}  // namespace model
