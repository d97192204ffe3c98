#include "model/solver/parallel/element_reuse.hpp"

#include <algorithm>
#include <bit>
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

namespace {

using Words = ElementReuse::Words;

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
std::vector<uint32_t> run_key(int32_t MODE) {
    const Blkcon& con = BLKCON;
    const Blk1& b1 = BLK1;
    const Blktim& tim = BLKTIM;
    Key k;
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
    return k.w;
}

// Whether the width words at a and b are the same (a loop of a few words, inlined).
inline bool same_words(const uint32_t* a, const uint32_t* b, std::size_t width) {
    uint32_t diff = 0;
    for (std::size_t k = 0; k < width; ++k) diff |= a[k] ^ b[k];
    return diff == 0;
}

// Whether the record's `count` items of `width` words are all the same words as its first.
bool all_as_first(const Words& w) {
    const uint32_t* first = w.data.data();
    for (std::size_t i = 1; i < w.count; ++i)
        if (!same_words(first, w.data.data() + i * w.width, w.width)) return false;
    return true;
}

// Compares the current words of `count` items (fill(i, words) writes item i's; same(i, words)
// says whether they are those at words) with those recorded in w, calling mark(i) for each
// item that differs, then records the current ones. Every item differs from a record of
// another count or width.
template <class Fill, class Same, class Mark>
void refresh(Words& w, std::size_t count, std::size_t width, Fill fill, Same same, Mark mark) {
    const bool comparable = w.count == count && w.width == width && !w.data.empty();
    if (comparable && !w.uniform) {
        // A record of every item keeps its words where they are, and takes the current words
        // of each item that differs in its place; it becomes one item when they all end the
        // same.
        bool any = false;
        for (std::size_t i = 0; i < count; ++i) {
            uint32_t* rec = w.data.data() + i * width;
            if (!same(i, rec)) {
                mark(i);
                any = true;
                fill(i, rec);
            }
        }
        if (any && all_as_first(w)) {
            w.uniform = true;
            w.data.resize(width);
            w.data.shrink_to_fit();
        }
        return;
    }
    if (comparable) {
        // A record of one item: most passes find every item the same, which leaves it as it is.
        const uint32_t* rec = w.data.data();
        bool any = false;
        for (std::size_t i = 0; i < count && !any; ++i) any = !same(i, rec);
        if (!any) return;
    }
    std::vector<uint32_t> cur(width), first(width);
    bool uniform = true;
    for (std::size_t i = 0; i < count; ++i) {
        fill(i, cur.data());
        if (i == 0) std::copy(cur.begin(), cur.end(), first.begin());
        else if (uniform && !same_words(cur.data(), first.data(), width)) uniform = false;
        if (!comparable || !same_words(cur.data(), w.item(i), width)) mark(i);
    }
    w.count = count;
    w.width = width;
    w.uniform = uniform;
    if (uniform) {
        w.data = first;
        w.data.shrink_to_fit();
        return;
    }
    w.data.resize(count * width);
    w.data.shrink_to_fit();
    for (std::size_t i = 0; i < count; ++i) fill(i, w.data.data() + i * width);
}

// As above, item i's words compared by writing them beside the record's.
template <class Fill, class Mark>
void refresh(Words& w, std::size_t count, std::size_t width, Fill fill, Mark mark) {
    std::vector<uint32_t> cur(width);
    const auto same = [&fill, &cur, width](std::size_t i, const uint32_t* rec) {
        fill(i, cur.data());
        return same_words(cur.data(), rec, width);
    };
    refresh(w, count, width, fill, same, mark);
}

uint32_t word(float v) { return std::bit_cast<uint32_t>(v); }
uint32_t word(int32_t v) { return std::bit_cast<uint32_t>(v); }
void words(double v, uint32_t* out) {
    const uint64_t u = std::bit_cast<uint64_t>(v);
    out[0] = uint32_t(u);
    out[1] = uint32_t(u >> 32);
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
    std::fill(usable_.begin(), usable_.end(), uint8_t(0));
    if (order.empty() || !covered(MODE)) return false;
    const int32_t NE = BLK1.NE;
    const int32_t nqal = BLK1.NQAL;
    const int32_t nqg = BLKCON.NQG;

    // Another run key, order or node layout: nothing recorded is comparable.
    std::vector<uint32_t> key = run_key(MODE);
    bool fresh =
        key != key_ || order != order_ || nqg != nqg_ || nqal != nqal_ || position_.size() != std::size_t(NE) + 1;
    if (!fresh)
        for (std::size_t i = 0; i < order.size(); ++i)
            if (offset_[i + 1] - offset_[i] != result_words(point_terms::nodes_of(order[i]), nqal)) {
                fresh = true;
                break;
            }
    if (fresh) {
        key_ = std::move(key);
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
        node_words_.clear();
        element_words_.clear();
    }
    usable_.assign(std::size_t(NE) + 1, 0);
    mode_ = MODE;

    // The element's own words: its nodes, material and type, its settings and loads, its masses.
    const Blknod& nod = BLKNOD;
    const Blklod& lod = BLKLOD;
    const Blkcon& con = BLKCON;
    const std::size_t ne = order.size();
    std::vector<uint8_t> element_changed(ne, 0);
    const auto mark_element = [&element_changed](std::size_t i) { element_changed[i] = 1; };
    element_words_.resize(4);
    refresh(
        element_words_[0], ne, 10,
        [&](std::size_t i, uint32_t* w) {
            const int32_t N = order[i];
            for (int32_t j = 1; j <= 8; ++j) w[j - 1] = word(nod.NOP(N, j));
            w[8] = word(nod.IMAT(N));
            w[9] = word(nod.NETYP(N));
        },
        mark_element);
    // The diffusion data of the element's material type.
    refresh(
        element_words_[3], ne, 4,
        [&](std::size_t i, uint32_t* w) {
            const int32_t m = nod.IMAT(order[i]) % 100;
            const bool named = m >= 1 && m <= LAST_MATERIAL;
            for (int32_t d = 1; d <= 2; ++d) {
                w[2 * d - 2] = named ? word(nod.DIFF(m, d)) : 0;
                w[2 * d - 1] = named ? word(nod.DMIN(m, d)) : 0;
            }
        },
        mark_element);
    refresh(
        element_words_[1], ne, 2 + 2 * std::size_t(nqg),
        [&](std::size_t i, uint32_t* w) {
            const int32_t N = order[i];
            w[0] = word(lod.EVAPR(N));
            w[1] = word(lod.EINFL(N));
            for (int32_t K = 1; K <= nqg; ++K) {
                const int32_t k = std::abs(con.IQLST(con.NPS, K));
                w[2 * K] = word(lod.ELLOAD(N, k));
                w[2 * K + 1] = word(lod.EVOL(N, k));
            }
        },
        mark_element);
    refresh(
        element_words_[2], ne, 2 * std::size_t(nqal),
        [&](std::size_t i, uint32_t* w) {
            for (int32_t k = 1; k <= nqal; ++k) words(lod.EMASS(order[i], k), w + 2 * (k - 1));
        },
        mark_element);

    // The values of the nodes: concentrations, their time derivatives and vertical weights, the
    // depth, bed, depth factors and velocities, the density and the coordinates.
    // The nodes of each element as just recorded (words 0..7 of its first kind).
    const Words& topology = element_words_[0];
    const auto node_of = [&topology](std::size_t i, int32_t j) {
        return std::abs(std::bit_cast<int32_t>(topology.item(i)[j]));
    };
    int32_t last_node = 0;
    for (std::size_t i = 0; i < ne; ++i)
        for (int32_t j = 0; j < 8; ++j) last_node = std::max(last_node, node_of(i, j));
    const std::size_t nn = std::size_t(last_node);
    std::vector<uint8_t> node_changed(nn + 1, 0);
    const auto mark_node = [&node_changed](std::size_t i) { node_changed[i + 1] = 1; };
    const std::size_t q = std::size_t(nqal);
    node_words_.resize(7);
    // A node's words of a member array: its q values, compared where they are.
    const auto members = [q, nn, &mark_node](Words& w, const auto& a) {
        const auto fill = [&a, q](std::size_t i, uint32_t* out) {
            const float* c = a.column(int32_t(i) + 1);
            for (std::size_t k = 0; k < q; ++k) out[k] = word(c[k]);
        };
        const auto same = [&a, q](std::size_t i, const uint32_t* rec) {
            const float* c = a.column(int32_t(i) + 1);
            uint32_t diff = 0;
            for (std::size_t k = 0; k < q; ++k) diff |= word(c[k]) ^ rec[k];
            return diff == 0;
        };
        refresh(w, nn, q, fill, same, mark_node);
    };
    members(node_words_[0], nod.CONC);
    members(node_words_[1], nod.VDOT);
    members(node_words_[2], BLKSAV.VWGT);
    refresh(
        node_words_[3], nn, 2,
        [&](std::size_t i, uint32_t* w) {
            const int32_t n = int32_t(i) + 1;
            w[0] = word(nod.DEP(n));
            w[1] = word(nod.AO(n));
        },
        mark_node);
    refresh(
        node_words_[4], nn, 4,
        [&](std::size_t i, uint32_t* w) {
            const int32_t n = int32_t(i) + 1;
            w[0] = word(nod.DEPFAC(n));
            w[1] = word(nod.DEPFC2(n));
            w[2] = word(nod.VEL(1, n));
            w[3] = word(nod.VEL(2, n));
        },
        mark_node);
    refresh(
        node_words_[5], nn, 2, [&](std::size_t i, uint32_t* w) { words(BLKDEN.DENSR(int32_t(i) + 1), w); }, mark_node);
    refresh(
        node_words_[6], nn, 4,
        [&](std::size_t i, uint32_t* w) {
            const int32_t n = int32_t(i) + 1;
            words(BLKXYZ.CORD(n, 1), w);
            words(BLKXYZ.CORD(n, 2), w + 2);
        },
        mark_node);

    for (std::size_t i = 0; i < ne; ++i) {
        const int32_t N = order[i];
        bool same = valid_[std::size_t(N)] != 0 && element_changed[i] == 0;
        for (int32_t j = 0; same && j < 8; ++j) same = node_changed[std::size_t(node_of(i, j))] == 0;
        usable_[std::size_t(N)] = same ? 1 : 0;
        if (!same) valid_[std::size_t(N)] = 0;
    }
    return true;
}

void ElementReuse::fetch(int32_t N, Coef2Result& out) {
    const std::size_t i = std::size_t(position_[std::size_t(N)]);
    const uint32_t* w = results_.data() + offset_[i];
    const int32_t ncn = point_terms::nodes_of(N);
    out.ncn = ncn;
    out.stops = false;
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
    bool same = !fresh.stops && fresh.ncn == ncn && std::memcmp(&fresh.area, &out.area, 4) == 0 &&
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

void ElementReuse::forget() {
    const uint64_t reused = reused_;
    *this = ElementReuse{};
    reused_ = reused;
}

}  // namespace model
