#include "model/solver/parallel/held_reduction.hpp"

#include <algorithm>
#include <cstring>

#include "model/common/blocks.hpp"
#include "model/solver/parallel/element_pass.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/scatter_rhs.hpp"
#include "model/solver/solvecache.hpp"
#include "model/solver/storedfactor.hpp"

namespace model {

namespace {

// The companion's job: each held element's right-hand sides added into the rows, then reduced
// with the stored equations that followed it, in the order of the calls, as the elimination did.
void reduce_held(Relay& relay, const HeldRhs& held, const StoredFactor& stored, int32_t nqg) {
    int32_t m = 0, ipt = 0;
    for (int32_t idx = 0; relay.await(idx); ++idx) {
        held.add(std::size_t(idx), stored.element(std::size_t(idx)), nqg);
        const int32_t n = stored.eliminations(std::size_t(idx));
        if (n > 0) {
            ipt = rowstore::reduce_dropping(m + 1, m + n, ipt, nqg);
            m += n;
        }
    }
}

}  // namespace

HeldRhs::HeldRhs(std::size_t elements, int max_nodes, int32_t nqg)
    : stride_(std::size_t(max_nodes) * std::size_t(std::max<int32_t>(nqg, 0))),
      f_(SOLVE_CACHE.held_f),
      ncn_(SOLVE_CACHE.held_ncn) {
    if (f_.size() < elements * stride_) f_.resize(elements * stride_);
    if (ncn_.size() < elements) ncn_.resize(elements);
}

namespace {

// The first NCN (or n) values of columns 1..nqg of F, one column after another, into f.
template <int NCN>
void copy_rhs(float* f, int n, int32_t nqg) {
    const int ncn = NCN > 0 ? NCN : n;
    for (int32_t K = 1; K <= nqg; ++K, f += ncn) std::memcpy(f, BLKEST.F.column(K), sizeof(float) * std::size_t(ncn));
}

}  // namespace

void HeldRhs::keep(std::size_t idx, int32_t nqg) {
    const int n = BLK1.NCN;
    ncn_[idx] = n;
    float* f = f_.data() + idx * stride_;
    // The usual node counts copy columns of a fixed length.
    switch (n) {
        case 8: copy_rhs<8>(f, n, nqg); break;
        case 6: copy_rhs<6>(f, n, nqg); break;
        default: copy_rhs<0>(f, n, nqg); break;
    }
}

void HeldRhs::add(std::size_t idx, int32_t N, int32_t nqg) const {
    scatter_rhs(N, rowstore::target(nqg), ncn_[idx], f_.data() + idx * stride_, std::size_t(ncn_[idx]), nqg);
}

HeldReduction::HeldReduction(const StoredFactor& stored, ElementPass& elements, int32_t nqg)
    : elements_(elements),
      nszf_(BLK1.NSZF),
      nqg_(nqg),
      active_(elements.direct()),
      held_(active_ ? stored.elements() : 0, stored.max_nodes(), nqg) {
    if (!active_) return;
    rowstore::load(nszf_, nqg);
    elements.set_target(RhsTarget{});
    relay_.start([this, &stored](Relay& r) { reduce_held(r, held_, stored, nqg_); });
}

void HeldReduction::keep(std::size_t idx) {
    held_.keep(idx, nqg_);
    relay_.publish(int32_t(idx + 1));
}

void HeldReduction::back_to_r1(std::size_t matched, int32_t called) {
    if (!active_) return;
    relay_.finish(int32_t(matched));
    if (called != 0) scatter_rhs(called, rowstore::target(nqg_));
    rowstore::store(nszf_, nqg_);
    elements_.set_target(r1_target());
}

void HeldReduction::finish(std::size_t matched) { relay_.finish(int32_t(matched)); }

}  // namespace model
