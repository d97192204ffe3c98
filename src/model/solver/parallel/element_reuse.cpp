#include "model/solver/parallel/element_reuse.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/point_terms.hpp"

namespace model {

ElementReuse ELEMENT_REUSE;
AreaReuse AREA_REUSE;
OrderReuse ORDER_REUSE;

namespace {

// Appends the words of values (their bits, as they are in memory).
struct Key {
    std::vector<uint32_t> w;
    void add(int32_t v) { w.push_back(std::bit_cast<uint32_t>(v)); }
    void add(float v) { w.push_back(std::bit_cast<uint32_t>(v)); }
    void add(double v) {
        const uint64_t u = std::bit_cast<uint64_t>(v);
        w.push_back(uint32_t(u));
        w.push_back(uint32_t(u >> 32));
    }
};

// The material types an element's code can name (its code modulo 100), within the tables.
constexpr int32_t LAST_MATERIAL = int32_t(std::min<std::size_t>(MMAT, MEL));

// Whether the element routines of a pass of MODE read nothing but the words the cache compares:
// the tuned bodies in a matrix pass, every constituent arbitrary with rates the same at every
// point and no bed under any material (wqsrc_element then gives rates from the tables alone
// and no term reads the bed concentrations), no sediment exchange, no dispersion along the
// density gradient, and members among the constituents.
bool covered(int32_t MODE) {
    if (!tuned::use_tuned() || (MODE != 1 && MODE != 3)) return false;
    const Blkcon& con = BLKCON;
    const int32_t nqal = BLK1.NQAL;
    if (con.ISAND > 0 || con.ISSED > 0 || con.ITEMP > 0) return false;
    if (nqal < 1 || nqal > int32_t(MQL) || con.NQG < 1 || con.NQG > int32_t(MQL)) return false;
    if (con.NPS < 1 || con.NPS > int32_t(MQL)) return false;
    for (int32_t k = 1; k <= nqal; ++k)
        if (con.ITYPQ(k) != 1) return false;
    for (int32_t K = 1; K <= con.NQG; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        if (k < 1 || k > nqal) return false;
    }
    for (int32_t m = 0; m <= int32_t(MMAT); ++m)
        if (BLKBED.BEDTHK(m) > 0.0f) return false;
    for (int32_t m = 1; m <= LAST_MATERIAL; ++m)
        if (BLKDEN.DGA(m) != 0.0f) return false;
    return true;
}

// The settings and tables a covered pass reads, the same for every element.
void run_key(int32_t MODE, std::vector<uint32_t>& out) {
    const Blkcon& con = BLKCON;
    const Blk1& b1 = BLK1;
    const Blktim& tim = BLKTIM;
    Key k{std::move(out)};
    k.w.clear();
    k.add(MODE);
    k.add(b1.NQAL);
    k.add(con.NQG);
    k.add(con.NPS);
    for (int32_t K = 1; K <= con.NQG; ++K) k.add(con.IQLST(con.NPS, K));
    k.add(tim.IDIFF);
    k.add(tim.INOTR);
    k.add(tim.ICNSV);
    k.add(tim.TRANS);
    k.add(b1.ALTM);
    k.add(b1.ELEV);
    // The rates of the arbitrary constituents (arb_rates).
    for (int32_t n = 1; n <= int32_t(MARBQ); ++n) {
        for (int32_t i = 1; i <= 7; ++i) k.add(con.ICOUPL(n, i));
        k.add(con.THARBS(n));
        k.add(con.THARBB(n));
        for (int32_t i = 1; i <= 6; ++i) k.add(con.THARBC(n, i));
    }
    for (int32_t m = 0; m <= int32_t(MMAT); ++m) {
        k.add(BLKBED.BEDDIF(m));
        for (int32_t q = 1; q <= b1.NQAL; ++q)
            for (int32_t s = 1; s <= 8; ++s) k.add(b1.RATEQ(q, s, m));
    }
    out = std::move(k.w);
}

// A table the cache compares where it is: item i's `width` words of 4 bytes at
// base + 4 * stride * i (stride in words).
struct Source {
    const unsigned char* base = nullptr;
    std::size_t stride = 1;
    std::size_t width = 1;
};

template <class T>
Source source(const T* first, std::size_t stride, std::size_t width) {
    return {reinterpret_cast<const unsigned char*>(first), stride * sizeof(T) / 4, width * sizeof(T) / 4};
}

inline uint32_t load(const unsigned char* p) {
    uint32_t u;
    std::memcpy(&u, p, 4);
    return u;
}

using Table = ElementReuse::Table;

// Items compared at once before each of them is looked at.
constexpr std::size_t BLOCK = 256;

// The OR of the differences between the words of items [first, end) of s and the record (W
// and S the width and stride when fixed, 0 when taken from s).
template <std::size_t W, std::size_t S>
uint32_t differences(const Source& s, const Table& t, std::size_t first, std::size_t end) {
    const std::size_t width = W ? W : s.width;
    const std::size_t stride = S ? S : s.stride;
    const unsigned char* p = s.base + 4 * stride * first;
    uint32_t diff = 0;
    if (t.uniform) {
        const uint32_t* v = t.data.data();
        for (std::size_t i = first; i < end; ++i, p += 4 * stride)
            for (std::size_t k = 0; k < width; ++k) diff |= load(p + 4 * k) ^ v[k];
        return diff;
    }
    if (stride == width) return std::memcmp(p, t.data.data() + first * width, 4 * width * (end - first)) != 0;
    const uint32_t* r = t.data.data() + first * width;
    for (std::size_t i = first; i < end; ++i, p += 4 * stride, r += width)
        for (std::size_t k = 0; k < width; ++k) diff |= load(p + 4 * k) ^ r[k];
    return diff;
}

using Differences = uint32_t (*)(const Source&, const Table&, std::size_t, std::size_t);

// The body of differences for the shape of s: the contiguous tables of one or two words, the
// velocities (two of six words), and up to eight of the constituent slots of a node.
Differences differences_for(const Source& s) {
    if (s.stride == s.width) {
        if (s.width == 1) return &differences<1, 1>;
        if (s.width == 2) return &differences<2, 2>;
    }
    if (s.stride == 6 && s.width == 2) return &differences<2, 6>;
    if (s.stride == MQL) switch (s.width) {
            case 1: return &differences<1, MQL>;
            case 2: return &differences<2, MQL>;
            case 3: return &differences<3, MQL>;
            case 4: return &differences<4, MQL>;
            case 5: return &differences<5, MQL>;
            case 6: return &differences<6, MQL>;
            case 7: return &differences<7, MQL>;
            case 8: return &differences<8, MQL>;
            default: break;
        }
    return &differences<0, 0>;
}

// Records the `count` items of s in t: one item alone when they all have the same words as
// the first.
void record_table(Table& t, const Source& s, std::size_t count) {
    const std::size_t width = s.width;
    t.count = count;
    t.width = width;
    t.uniform = true;
    t.data.resize(width);
    for (std::size_t k = 0; k < width; ++k) t.data[k] = load(s.base + 4 * k);
    const Differences diff = differences_for(s);
    bool uniform = count > 0;
    for (std::size_t b = 0; uniform && b < count; b += BLOCK) uniform = diff(s, t, b, std::min(count, b + BLOCK)) == 0;
    if (!uniform) {
        t.uniform = false;
        t.data.resize(count * width);
        uint32_t* w = t.data.data();
        if (s.stride == width) std::memcpy(w, s.base, 4 * width * count);
        else
            for (std::size_t i = 0; i < count; ++i, w += width)
                for (std::size_t k = 0; k < width; ++k) w[k] = load(s.base + 4 * (s.stride * i + k));
    }
    t.data.shrink_to_fit();
}

// Compares the current words of the `count` items of s with those recorded in t, calling
// mark(i) for each item that differs, then records the current ones (a record of one item that
// no longer holds for every item is made again). A record of another count or width, or none,
// is made afresh with no item marked: the caller takes every item as changed.
template <class Mark>
void refresh(Table& t, const Source& s, std::size_t count, Mark mark) {
    if (t.count != count || t.width != s.width || t.data.empty()) {
        record_table(t, s, count);
        return;
    }
    const Differences diff = differences_for(s);
    bool again = false;
    for (std::size_t b = 0; b < count; b += BLOCK) {
        const std::size_t end = std::min(count, b + BLOCK);
        if (diff(s, t, b, end) == 0) continue;
        for (std::size_t i = b; i < end; ++i) {
            if (diff(s, t, i, i + 1) == 0) continue;
            mark(i);
            if (t.uniform) again = true;
            else std::memcpy(t.data.data() + i * s.width, s.base + 4 * s.stride * i, 4 * s.width);
        }
    }
    if (again) record_table(t, s, count);
}

// Whether an item of s differs from the record t (of count items).
bool any_differs(const Table& t, const Source& s, std::size_t count) {
    if (t.count != count || t.width != s.width || t.data.empty()) return true;
    const Differences diff = differences_for(s);
    for (std::size_t b = 0; b < count; b += BLOCK)
        if (diff(s, t, b, std::min(count, b + BLOCK)) != 0) return true;
    return false;
}

// The element tables of a pass, in their fixed order: the connectivity (the first eight
// columns of NOP), the material and the type, the evaporation and inflow, the load and the
// source of each member, the masses of the constituents.
constexpr std::size_t NOP_TABLES = 8;
void element_sources(std::vector<Source>& out, int32_t nqg, int32_t nqal) {
    const Blknod& nod = BLKNOD;
    const Blklod& lod = BLKLOD;
    const Blkcon& con = BLKCON;
    out.clear();
    for (int32_t j = 1; j <= int32_t(NOP_TABLES); ++j) out.push_back(source(nod.NOP.column(j), 1, 1));
    out.push_back(source(nod.IMAT.data(), 1, 1));
    out.push_back(source(nod.NETYP.data(), 1, 1));
    out.push_back(source(lod.EVAPR.data(), 1, 1));
    out.push_back(source(lod.EINFL.data(), 1, 1));
    for (int32_t K = 1; K <= nqg; ++K) {
        const int32_t k = std::abs(con.IQLST(con.NPS, K));
        out.push_back(source(lod.ELLOAD.column(k), 1, 1));
        out.push_back(source(lod.EVOL.column(k), 1, 1));
    }
    for (int32_t k = 1; k <= nqal; ++k) out.push_back(source(lod.EMASS.column(k), 1, 1));
}

// The diffusion data of the material types: DIFF and DMIN of the two plane directions.
void material_sources(std::vector<Source>& out) {
    const Blknod& nod = BLKNOD;
    out.clear();
    for (int32_t d = 1; d <= 2; ++d) {
        out.push_back(source(nod.DIFF.column(d), 1, 1));
        out.push_back(source(nod.DMIN.column(d), 1, 1));
    }
}

// The values of the nodes: concentrations, their time derivatives and vertical weights (the
// nqal slots of each node), the depth, bed, depth factors and velocities, the density and the
// coordinates.
void node_sources(std::vector<Source>& out, int32_t nqal) {
    const Blknod& nod = BLKNOD;
    const std::size_t q = std::size_t(nqal);
    out.clear();
    out.push_back(source(nod.CONC.column(1), MQL, q));
    out.push_back(source(nod.VDOT.column(1), MQL, q));
    out.push_back(source(BLKSAV.VWGT.column(1), MQL, q));
    out.push_back(source(nod.DEP.data(), 1, 1));
    out.push_back(source(nod.AO.data(), 1, 1));
    out.push_back(source(nod.DEPFAC.data(), 1, 1));
    out.push_back(source(nod.DEPFC2.data(), 1, 1));
    out.push_back(source(nod.VEL.column(1), 6, 2));
    out.push_back(source(BLKDEN.DENSR.data(), 1, 1));
    out.push_back(source(BLKXYZ.CORD.column(1), 1, 1));
    out.push_back(source(BLKXYZ.CORD.column(2), 1, 1));
}

// The largest node the elements of order name (their first eight columns of NOP).
int32_t largest_node(const std::vector<int32_t>& order) {
    int32_t last = 0;
    for (int32_t N : order)
        for (int32_t j = 1; j <= 8; ++j) last = std::max(last, std::abs(BLKNOD.NOP(N, j)));
    return last;
}

// Words of the results of an element of ncn nodes but its right-hand sides: its area, its matrix
// and its masses.
std::size_t result_words(int32_t ncn, int32_t nqal) { return 1 + std::size_t(ncn * ncn) + 2 * std::size_t(nqal); }

// The matrix of NCN (or ncn) rows at w into out.em and the nqg right-hand sides at f (all +0.0
// when f is null) into out.f; returns the word after the matrix.
template <int NCN>
const uint32_t* fetch_rows(Coef2Result& out, int32_t ncn, int32_t nqg, const uint32_t* w, const uint32_t* f) {
    const int32_t n = NCN > 0 ? NCN : ncn;
    const std::size_t bytes = 4 * std::size_t(n);
    for (int32_t j = 0; j < n; ++j, w += n) std::memcpy(out.em[j], w, bytes);
    for (int32_t K = 0; K < nqg; ++K, f = f ? f + n : f) {
        if (f) std::memcpy(out.f[K], f, bytes);
        else std::fill_n(out.f[K], n, 0.0f);
    }
    return w;
}

}  // namespace

bool ElementReuse::begin(int32_t MODE, const std::vector<int32_t>& order) {
    if (order.empty() || !covered(MODE)) {
        std::fill(usable_.begin(), usable_.end(), uint8_t(0));
        return false;
    }
    const int32_t NE = BLK1.NE;
    const int32_t nqal = BLK1.NQAL;
    const int32_t nqg = BLKCON.NQG;
    std::vector<Source> elements, materials, nodes;
    element_sources(elements, nqg, nqal);
    material_sources(materials);
    node_sources(nodes, nqal);

    // Another run key, order or node layout: nothing recorded is comparable. An element's node
    // count is that of the layout when the seventh column of the connectivity is the one
    // recorded (each pass records it, and a pass of another node count starts afresh).
    run_key(MODE, new_key_);
    bool fresh = new_key_ != key_ || order != order_ || nqg != nqg_ || nqal != nqal_ ||
                 position_.size() != std::size_t(NE) + 1 || element_tables_.size() != elements.size();
    if (!fresh && any_differs(element_tables_[6], elements[6], std::size_t(last_element_)))
        for (std::size_t i = 0; i < order.size(); ++i)
            if (offset_[i + 1] - offset_[i] != result_words(point_terms::nodes_of(order[i]), nqal)) {
                fresh = true;
                break;
            }
    if (fresh) {
        std::swap(key_, new_key_);
        order_ = order;
        nqg_ = nqg;
        nqal_ = nqal;
        position_.assign(std::size_t(NE) + 1, -1);
        offset_.assign(order.size() + 1, 0);
        for (std::size_t i = 0; i < order.size(); ++i) {
            position_[std::size_t(order[i])] = int32_t(i);
            offset_[i + 1] = offset_[i] + result_words(point_terms::nodes_of(order[i]), nqal);
        }
        results_.assign(offset_.back(), 0);
        results_.shrink_to_fit();
        f_slot_.assign(order.size(), -1);
        f_zero_.assign(order.size(), 0);
        f_words_.clear();
        f_words_.shrink_to_fit();
        valid_.assign(std::size_t(NE) + 1, 0);
        last_element_ = *std::max_element(order.begin(), order.end());
        last_node_ = 0;
        element_tables_.clear();
        material_tables_.clear();
        node_tables_.clear();
    }
    mode_ = MODE;

    // The element's own words, compared element by element over elements 1 to the largest of
    // the order (those outside it hold no results): its nodes, material and type, its
    // settings and loads, its masses. An element whose words changed loses its results.
    const std::size_t ne = std::size_t(last_element_);
    element_tables_.resize(elements.size());
    bool topology = fresh;
    for (std::size_t t = 0; t < elements.size(); ++t)
        refresh(element_tables_[t], elements[t], ne, [this, t, &topology](std::size_t i) {
            valid_[i + 1] = 0;
            if (t < NOP_TABLES) topology = true;
        });
    // The diffusion data of a material type reaches the elements of that type (an element of
    // another type now changed its material word above).
    std::array<uint8_t, LAST_MATERIAL + 1> material_changed{};
    bool any_material = false;
    material_tables_.resize(materials.size());
    for (std::size_t t = 0; t < materials.size(); ++t)
        refresh(material_tables_[t], materials[t], std::size_t(LAST_MATERIAL),
                [&material_changed, &any_material](std::size_t i) {
                    material_changed[i + 1] = 1;
                    any_material = true;
                });
    if (any_material)
        for (int32_t N : order) {
            const int32_t m = BLKNOD.IMAT(N) % 100;
            if (m >= 1 && m <= LAST_MATERIAL && material_changed[std::size_t(m)] != 0) valid_[std::size_t(N)] = 0;
        }

    // The values of the nodes 1 to the largest the elements name. A node whose words changed
    // takes the results of the elements naming it; another largest node, those of every
    // element naming a node.
    const int32_t last_node = topology ? largest_node(order) : last_node_;
    if (last_node > int32_t(MNP)) {
        // Nodes beyond the blocks' bounds: the pass runs as it is, and nothing recorded holds.
        forget();
        return false;
    }
    const bool renumbered = last_node != last_node_;
    if (renumbered && !fresh)
        for (int32_t N : order)
            for (int32_t j = 1; j <= 8; ++j)
                if (BLKNOD.NOP(N, j) != 0) valid_[std::size_t(N)] = 0;
    last_node_ = last_node;
    if (topology) record_incidence();
    const std::size_t nn = std::size_t(last_node);
    node_tables_.resize(nodes.size());
    for (std::size_t t = 0; t < nodes.size(); ++t)
        refresh(node_tables_[t], nodes[t], nn, [this](std::size_t i) {
            for (int32_t e = node_first_[i + 1]; e < node_first_[i + 2]; ++e)
                valid_[std::size_t(node_elements_[std::size_t(e)])] = 0;
        });

    usable_.resize(valid_.size());
    std::memcpy(usable_.data(), valid_.data(), valid_.size());
    return true;
}

void ElementReuse::record_incidence() {
    const std::size_t nn = std::size_t(last_node_);
    node_first_.assign(nn + 2, 0);
    const auto each_node = [this](auto visit) {
        for (int32_t N : order_)
            for (int32_t j = 1; j <= 8; ++j) {
                const int32_t n = std::abs(BLKNOD.NOP(N, j));
                if (n != 0) visit(N, std::size_t(n));
            }
    };
    each_node([this](int32_t, std::size_t n) { ++node_first_[n + 1]; });
    for (std::size_t n = 1; n <= nn + 1; ++n) node_first_[n] += node_first_[n - 1];
    node_elements_.resize(std::size_t(node_first_[nn + 1]));
    node_elements_.shrink_to_fit();
    std::vector<int32_t> next(node_first_.begin(), node_first_.end() - 1);
    each_node([this, &next](int32_t N, std::size_t n) { node_elements_[std::size_t(next[n]++)] = N; });
}

void ElementReuse::fetch(int32_t N, Coef2Result& out) {
    const std::size_t i = std::size_t(position_[std::size_t(N)]);
    const uint32_t* w = results_.data() + offset_[i];
    const int32_t ncn = point_terms::nodes_of(N);
    out.ncn = ncn;
    out.stops = false;
    out.matrix = true;
    rhs_equations(N, ncn, out.eq);
    std::memcpy(&out.area, w++, 4);
    const uint32_t* f = f_zero_[i] != 0 ? nullptr : f_words_.data() + std::size_t(f_slot_[i]) * f_width();
    // The usual node counts copy rows of a fixed length.
    switch (ncn) {
        case 8: w = fetch_rows<8>(out, ncn, nqg_, w, f); break;
        case 6: w = fetch_rows<6>(out, ncn, nqg_, w, f); break;
        default: w = fetch_rows<0>(out, ncn, nqg_, w, f); break;
    }
    std::memcpy(out.mass, w, 8 * std::size_t(nqal_));
    ++reused_;
#ifndef NDEBUG
    // The element computed afresh must give the same words (from the shape tables of the
    // workers' kind, which leave SHAPE2D's work tables as they are).
    Coef2Result& fresh = check_;
    coef2_prepare();
    coef2_compute(N, mode_, fresh, true);
    bool same = !fresh.stops && fresh.matrix && fresh.ncn == ncn && std::memcmp(&fresh.area, &out.area, 4) == 0 &&
                std::memcmp(fresh.mass, out.mass, 8 * std::size_t(nqal_)) == 0;
    for (int32_t j = 0; same && j < ncn; ++j) same = std::memcmp(fresh.em[j], out.em[j], 4 * std::size_t(ncn)) == 0;
    for (int32_t K = 0; same && K < nqg_; ++K) same = std::memcmp(fresh.f[K], out.f[K], 4 * std::size_t(ncn)) == 0;
    if (!same) {
        std::fprintf(stderr, "element results reused for element %d differ from its results computed afresh\n", N);
        std::abort();
    }
#endif
}

void ElementReuse::record(int32_t N, const Coef2Result& r) {
    // The passes through the cache are matrix passes: r holds its matrix.
    assert(r.matrix);
    const std::size_t i = std::size_t(position_[std::size_t(N)]);
    uint32_t* w = results_.data() + offset_[i];
    const int32_t ncn = r.ncn;
    std::memcpy(w++, &r.area, 4);
    for (int32_t j = 0; j < ncn; ++j, w += ncn) std::memcpy(w, r.em[j], 4 * std::size_t(ncn));
    std::memcpy(w, r.mass, 8 * std::size_t(nqal_));
    // Right-hand sides all of words 0 (+0.0, as where the element's values are all 0) take no
    // room: the slot is made for the first element results that need one.
    bool zero = true;
    for (int32_t K = 0; zero && K < nqg_; ++K)
        for (int32_t n = 0; n < ncn; ++n) zero = zero && std::bit_cast<uint32_t>(r.f[K][n]) == 0;
    f_zero_[i] = zero ? 1 : 0;
    if (!zero) {
        if (f_slot_[i] < 0) {
            f_slot_[i] = int32_t(f_words_.size() / f_width());
            f_words_.resize(f_words_.size() + f_width());
        }
        uint32_t* f = f_words_.data() + std::size_t(f_slot_[i]) * f_width();
        for (int32_t K = 0; K < nqg_; ++K, f += ncn) std::memcpy(f, r.f[K], 4 * std::size_t(ncn));
    }
    valid_[std::size_t(N)] = 1;
}

namespace {

// The columns of NOP an area reads.
constexpr int32_t AREA_NOP_COLUMNS = 8;

// The largest element of a list (0 when empty).
int32_t largest(const std::vector<int32_t>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

bool AreaReuse::same(const std::vector<int32_t>& elements) const {
    if (elements_.empty() || elements != elements_) return false;
    const std::size_t ne = std::size_t(last_element_);
    for (int32_t j = 1; j <= AREA_NOP_COLUMNS; ++j)
        if (std::memcmp(BLKNOD.NOP.column(j), nop_.data() + std::size_t(j - 1) * ne, 4 * ne) != 0) return false;
    // The connectivity is the recorded one: so are the nodes it names.
    const std::size_t np = std::size_t(last_node_);
    return std::memcmp(BLKXYZ.CORD.column(1), xy_.data(), 8 * np) == 0 &&
           std::memcmp(BLKXYZ.CORD.column(2), xy_.data() + np, 8 * np) == 0;
}

void AreaReuse::take() const {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const int32_t N = elements_[i];
        const float area = std::bit_cast<float>(areas_[i]);
        BLKNOD.AREA(N) = area;
        BLKLOD.AREA2(N) = area;
        BLKLOD.EVOL(N, 0) = area;
    }
}

void AreaReuse::record(const std::vector<int32_t>& elements) {
    elements_ = elements;
    last_element_ = largest(elements);
    last_node_ = 0;
    for (int32_t N : elements)
        for (int32_t j = 1; j <= point_terms::nodes_of(N); ++j)
            last_node_ = std::max(last_node_, std::abs(BLKNOD.NOP(N, j)));
    if (last_element_ < 1 || last_element_ > int32_t(MEL) || last_node_ < 1 || last_node_ > int32_t(MNP)) {
        // Numbers outside the blocks' bounds are recorded by no pass.
        forget();
        return;
    }
    const std::size_t ne = std::size_t(last_element_);
    nop_.resize(ne * AREA_NOP_COLUMNS);
    for (int32_t j = 1; j <= AREA_NOP_COLUMNS; ++j)
        std::memcpy(nop_.data() + std::size_t(j - 1) * ne, BLKNOD.NOP.column(j), 4 * ne);
    const std::size_t np = std::size_t(last_node_);
    xy_.resize(2 * np);
    std::memcpy(xy_.data(), BLKXYZ.CORD.column(1), 8 * np);
    std::memcpy(xy_.data() + np, BLKXYZ.CORD.column(2), 8 * np);
    areas_.resize(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) areas_[i] = std::bit_cast<uint32_t>(BLKNOD.AREA(elements[i]));
}

bool OrderReuse::take(std::vector<int32_t>& out) const {
    if (ne_ < 0 || BLK1.NE != ne_) return false;
    const std::size_t bytes = 4 * std::size_t(ne_);
    if (std::memcmp(BLKNOD.ELORD.data(), elord_.data(), bytes) != 0 ||
        std::memcmp(BLKNOD.IMAT.data(), imat_.data(), bytes) != 0 ||
        std::memcmp(BLKNOD.NETYP.data(), netyp_.data(), bytes) != 0)
        return false;
    out.assign(order_.begin(), order_.end());
    return true;
}

void OrderReuse::record(const std::vector<int32_t>& order) {
    const int32_t NE = BLK1.NE;
    if (NE < 1 || NE > int32_t(MEL)) {
        forget();
        return;
    }
    const std::size_t ne = std::size_t(NE);
    elord_.assign(BLKNOD.ELORD.data(), BLKNOD.ELORD.data() + ne);
    imat_.assign(BLKNOD.IMAT.data(), BLKNOD.IMAT.data() + ne);
    netyp_.assign(BLKNOD.NETYP.data(), BLKNOD.NETYP.data() + ne);
    order_ = order;
    ne_ = NE;
}

void ElementReuse::forget() {
    const uint64_t reused = reused_;
    *this = ElementReuse{};
    reused_ = reused;
}

}  // namespace model
