#include "model/solver/parallel/element_pass.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/threads.hpp"
#include "model/processes/wqsrc.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/coefs.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/coef2_lanes.hpp"
#include "model/solver/parallel/element_reuse.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/point_terms.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/shape2d.hpp"

namespace model {

namespace {

constexpr std::size_t PIECE = 32;            // elements a worker takes at once
constexpr std::size_t RING = 128;            // pieces whose results are held at once
constexpr std::size_t SLOTS = RING * PIECE;  // elements whose results the ring holds (a power of 2)

// The results of the pieces ahead, a ring of pieces: work space of the element pass, which
// keeps nothing from one pass to the next (one pass runs at a time, each slot written by its
// element's piece before it is read). Its storage is made by the first pass that computes
// ahead and used by every pass after it.
constinit std::vector<Coef2Result> g_ring;

// Work space of the passes' orders: a mark per element, all 0 between passes, and the room of
// the last order ended, which the next pass takes (a pass made while another lives makes its
// own). Neither keeps a value from one pass to the next.
constinit std::vector<uint8_t> g_named;
constinit std::vector<int32_t> g_order_room;

// The active elements of `ELORD` (those before an entry 0, with `IMAT` > 0) into order, in its
// room: false, with order empty, when one is named twice (it would read what its first call
// stores: such an order runs as it is), lies outside 1..NE or is not COEF2's, or an entry lies
// beyond the element tables. inside is left false when an entry read lay outside 1..NE.
bool make_order(std::vector<int32_t>& order, bool& inside) {
    const int32_t NE = BLK1.NE;
    if (g_named.size() < std::size_t(std::max<int32_t>(NE, 0)) + 1) g_named.resize(std::size_t(NE) + 1, 0);
    order.clear();
    order.reserve(std::size_t(std::max<int32_t>(NE, 0)));
    bool strays = false;
    for (int32_t i = 1; i <= NE; ++i) {
        const int32_t N = BLKNOD.ELORD(i);
        if (N == 0) break;
        if (N < 0 || N > int32_t(MEL)) {
            // Beyond the element tables: the element routines meet it as they would.
            strays = true;
            break;
        }
        if (N > NE) inside = false;
        if (BLKNOD.IMAT(N) <= 0) continue;
        if (N > NE || g_named[std::size_t(N)] != 0 || !is_coef2_element(N)) {
            strays = true;
            break;
        }
        g_named[std::size_t(N)] = 1;
        order.push_back(N);
    }
    for (int32_t N : order) g_named[std::size_t(N)] = 0;
    if (strays) order.clear();
    return !strays;
}

}  // namespace

ElementPass::ElementPass(int32_t MODE, ElementRoutine element) : mode_(MODE), element_(element), target_(r1_target()) {
    if (MODE == 0 || element != &element_coefs) return;
    order_.swap(g_order_room);
    // The order of the pass before where it is made from the same words (not under the
    // Reference guard, which makes every order).
    const bool tuned = tuned::use_tuned();
    const bool taken = tuned && ORDER_REUSE.take(order_);
    if (taken) {
#ifndef NDEBUG
        // The order made afresh must be the one taken.
        std::vector<int32_t> fresh;
        bool inside = true;
        make_order(fresh, inside);
        if (fresh != order_) {
            std::fprintf(stderr, "element order reused differs from the order made afresh\n");
            std::abort();
        }
#endif
    } else {
        bool inside = true;
        const bool made = make_order(order_, inside);
        if (tuned) {
            if (made && inside && !order_.empty()) ORDER_REUSE.record(order_);
            else ORDER_REUSE.forget();
        }
    }
    if (order_.empty()) return;
    direct_ = true;
    sources_.begin();
    if (threads() < 2 || !sources_stay_on_thread()) {
        // The elements are computed on this thread alone: those whose inputs are the words of
        // an earlier pass take its results.
        reuse_ = ELEMENT_REUSE.begin(MODE, order_);
        return;
    }
    ahead_ = true;
    coef2_prepare();
    const io::Chunks chunks(0, int32_t(order_.size()), int32_t(PIECE));
    const std::size_t pieces = std::size_t(chunks.count());
    const int32_t mode = mode_;
    if (g_ring.empty()) g_ring.resize(SLOTS);
    Coef2Result* out = g_ring.data();
    batch_.emplace(worker_pool().start(
        chunks.count(),
        [this, chunks, mode, out](int32_t p) {
            for (int32_t i = chunks.first(p); i < chunks.end(p); ++i)
                coef2_compute(order_[std::size_t(i)], mode, out[std::size_t(i) % SLOTS], true);
        },
        int32_t(std::min(pieces, RING))));
}

ElementPass::~ElementPass() {
    // The pieces ahead read the order: they end before its room is given back.
    batch_.reset();
    if (order_.capacity() > g_order_room.capacity()) g_order_room.swap(order_);
}

void ElementPass::compute_here(int32_t N) {
    if (!reuse_) {
        coef2_into(N, mode_, target_);
        return;
    }
    if (ELEMENT_REUSE.reusable(N)) {
        ELEMENT_REUSE.fetch(N, result_);
        coef2_store(N, result_, target_);
        return;
    }
    // As coef2_into: the element's areas cleared and NCN set before its routine, which stops
    // where it would.
    BLKNOD.AREA(N) = 0.0f;
    BLKLOD.AREA2(N) = 0.0f;
    BLKLOD.EVOL(N, 0) = 0.0f;
    BLK1.NCN = point_terms::nodes_of(N);
    coef2_compute(N, mode_, result_, false);
    ELEMENT_REUSE.record(N, result_);
    coef2_store(N, result_, target_);
}

void ElementPass::call(int32_t N) {
    if (!direct_ || next_ >= order_.size() || order_[next_] != N) {
        // Elements outside the order (a caller that strays from it) are called as such.
        int32_t n = N, mode = mode_;
        element_(n, mode);
        return;
    }
    if (!ahead_) {
        ++next_;
        compute_here(N);
        return;
    }
    const std::size_t i = next_++;
    if (i % PIECE == 0) {
        // The piece of this element must have run; the pieces before it are used up, so the
        // workers may fill their places with pieces ahead.
        const int32_t p = int32_t(i / PIECE);
        if (!batch_->wait_for(p)) {
            // An element of this piece stopped: the pass goes on on this thread alone from the
            // piece's first element, and stops at the first element that stops in the order,
            // as on one thread. The pieces ahead and the stop are dropped with the batch.
            batch_.reset();
            ahead_ = false;
            compute_here(N);
            return;
        }
        // A worker woken for each piece would sleep again at once: free the places in groups.
        if (p % int32_t(RING / 4) == 0) batch_->allow(p + int32_t(RING));
    }
    if (next_ == order_.size()) {
        batch_->wait();
        batch_.reset();
    }
    // The results were written on another processor: fetch what the store reads of the element
    // after next of this piece (already run) while this one is stored.
    const std::size_t ahead = i + 2;
    if (ahead % PIECE >= 2 && ahead < order_.size()) {
        const Coef2Result& r = g_ring[ahead % SLOTS];
        const auto fetch = [](const void* from, std::size_t bytes) {
            const char* p = static_cast<const char*>(from);
            for (std::size_t b = 0; b < bytes; b += 64) tuned::prefetch(p + b);
        };
        fetch(&r, offsetof(Coef2Result, mass) + std::size_t(BLK1.NQAL) * sizeof r.mass[0]);
        fetch(&r.f[0][0], std::size_t(BLKCON.NQG) * sizeof r.f[0]);
        // A pass without the matrix leaves it unwritten (MODE 2).
        if (mode_ != 2) fetch(&r.em[0][0], sizeof r.em);
        fetch(&r.eq[0], sizeof r.eq);
    }
    // The rows that the next element's right-hand sides go to.
    if (target_.base != nullptr && i + 1 < order_.size() && (i + 1) % PIECE != 0) {
        const Coef2Result& r = g_ring[(i + 1) % SLOTS];
        for (int j = 0; j < r.ncn; ++j)
            if (r.eq[j] != 0) tuned::prefetch(target_.base + std::size_t(r.eq[j]) * target_.row);
    }
    const Coef2Result& out = g_ring[i % SLOTS];
    if (out.stops) {
        // The element's own call stops the run as it would.
        coef2_into(N, mode_, target_);
        return;
    }
    coef2_store(N, out, target_);
}

void coef2_areas(const std::vector<int32_t>& elements) {
    using point_terms::nodes_of;
    using point_terms::points_of;
    if (elements.empty()) return;
    coef2_prepare();
    // Each element writes only its own areas.
    const auto compute = [&elements] {
        constexpr int32_t AREA_PIECE = 1024;
        const io::Chunks chunks(0, int32_t(elements.size()), AREA_PIECE);
        worker_pool()
            .start(chunks.count(),
                   [&elements, &chunks](int32_t p) {
                       for (int32_t i = chunks.first(p); i < chunks.end(p); ++i) {
                           const int32_t N = elements[std::size_t(i)];
                           coef2_plan_area(N, coef2_worker_tables(nodes_of(N)));
                       }
                   })
            .wait();
    };
    // The areas of the last pass where they are made from the same words (not under the
    // Reference guard, which computes every area).
    const bool tuned = tuned::use_tuned();
    if (tuned && AREA_REUSE.same(elements)) {
        AREA_REUSE.take();
        AREA_REUSE.count_reuse();
#ifndef NDEBUG
        // The areas computed afresh must be the words taken.
        std::vector<float> taken;
        for (int32_t N : elements) taken.push_back(BLKNOD.AREA(N));
        compute();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const int32_t N = elements[i];
            const float a = taken[i];
            if (std::memcmp(&a, &BLKNOD.AREA(N), 4) != 0 || std::memcmp(&a, &BLKLOD.AREA2(N), 4) != 0 ||
                std::memcmp(&a, &BLKLOD.EVOL(N, 0), 4) != 0) {
                std::fprintf(stderr, "plan area reused for element %d differs from its area computed afresh\n", N);
                std::abort();
            }
        }
#endif
    } else {
        compute();
        if (tuned) AREA_REUSE.record(elements);
    }
    // What the calls leave besides the areas: the last element's node count, F and ESTIFM
    // cleared over every node count met, and the work tables of the last request over those of
    // the other node count's last one.
    bool six = false, eight = false;
    for (int32_t N : elements) (nodes_of(N) == 6 ? six : eight) = true;
    const int32_t last = nodes_of(elements.back());
    const int32_t most = eight ? 8 : 6;
    BLK1.NCN = last;
    Blkest& est = BLKEST;
    for (int32_t K = 1; K <= BLKCON.NQG; ++K) std::fill_n(est.F.column(K), most, 0.0f);
    for (int32_t j = 1; j <= most; ++j) std::fill_n(est.ESTIFM.column(j), most, 0.0f);
    if (six && eight) SHAPE2D(last == 6 ? 8 : 6, points_of(last == 6 ? 8 : 6));
    SHAPE2D(last, points_of(last));
}

}  // namespace model
