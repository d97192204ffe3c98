#pragma once
// The right-hand sides of the elements that a direct pass follows along the stored
// factorisation, held back and handed to the companion thread (a Relay, relay.hpp), which adds
// each element's into the row store and reduces them with the stored equations that followed
// it, in the order of the calls, while the pass goes on with its element routines. Each value
// sees the operations it would see in `R1`, in the same order, so the bits are the same.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/solver/parallel/relay.hpp"

namespace model {

class ElementPass;
class StoredFactor;

/// The right-hand sides of the followed elements, in the order of the calls: each element's
/// `F`, member by member, in the space of SOLVE_CACHE.
class HeldRhs {
public:
    /// Space for `elements` elements of at most `max_nodes` nodes and `nqg` members.
    HeldRhs(std::size_t elements, int max_nodes, int32_t nqg);
    /// Holds the element just called as followed element idx (its `NCN` is the recorded one).
    void keep(std::size_t idx, int32_t nqg);
    /// Adds held element idx, element number N, into the row store.
    void add(std::size_t idx, int32_t N, int32_t nqg) const;

private:
    std::size_t stride_;
    std::vector<float>& f_;
    std::vector<int>& ncn_;
};

/// The companion's part of following a stored factorisation in a direct pass. While it is
/// active the right-hand sides are in the row store and the pass's element routines add theirs
/// nowhere: each followed element's are held and handed on instead.
class HeldReduction {
public:
    /// Active when the pass is direct: loads `R1` into the row store, points the pass's
    /// right-hand sides away from it and starts the companion. Else it does nothing.
    HeldReduction(const StoredFactor& stored, ElementPass& elements, int32_t nqg);
    /// Whether the pass is direct and the companion reduces its right-hand sides.
    bool active() const { return active_; }
    /// Holds the element just called as followed element idx and hands it on.
    void keep(std::size_t idx);
    /// Ends the companion's part after the first `matched` followed elements, adds the
    /// right-hand sides of element `called` just called (none when 0) and puts the rows back in
    /// `R1`, where the pass adds its right-hand sides again.
    void back_to_r1(std::size_t matched, int32_t called);
    /// Ends the companion's part after every element matched; the rows stay in the row store.
    void finish(std::size_t matched);

private:
    ElementPass& elements_;
    int32_t nszf_;
    int32_t nqg_;
    bool active_;
    HeldRhs held_;
    Relay relay_;  // ends before held_: its job reads the held space
};

}  // namespace model
