#pragma once
// The factorisation stored by FRONT for later solver calls, and its one owner.
//
// What lasts from one call to the next (FRONT calls, and model calls of the same process):
// - the factorisation itself, in the buffer of eliminated equations of the block BLKBUF;
// - who made it (the owner): the pass, the step and the equation count; RESOL checks it before it
//   reduces with the stored equations;
// - what it was made from (the record): every input the elimination reads, element by element
//   (element number, node count, signed equations, matrix bits), the eliminations that followed
//   each element, and the front as the elimination left it. The elimination reads nothing else
//   (the right-hand sides never steer it), so a FRONT call whose elements give exactly these
//   inputs would repeat it bit for bit: such a call follows the stored equations (`follow`) and
//   only reduces its right-hand sides with them.
// - the last pivot choice, in the block BLKFRN (`LPIV`, `PIVOT`);
// - the solver's caches, SOLVE_CACHE (solvecache.hpp), which `forget` empties with the record.
// Everything else of the solver (the front counters, the row store, element work arrays) lives
// only during a call. The owner and the record are the block STORED_FACTOR_STATE
// (stored_factor_state.hpp); StoredFactor is the solver's view of it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/common/param.hpp"
#include "model/common/stored_factor_state.hpp"
#include "model/solver/elimination.hpp"

namespace model {

struct FrontPass;

/// Where following the stored factorisation left a FRONT call.
struct Followed {
    bool whole = false;        ///< every element matched: the stored factorisation is the call's
    int32_t from = 1;          ///< else the position of `ELORD` the element loop goes on from
    bool rows_loaded = false;  ///< the right-hand sides are in the row store
};

/// Owner of the stored factorisation: its maker and the record that lets a later FRONT call reuse it.
/// A view over the block that holds them: the view itself holds nothing else, so its functions
/// are const; what they change is the block.
class StoredFactor {
public:
    explicit constexpr StoredFactor(StoredFactorState& state) : s_(state) {}

    /// Who made the factorisation in the buffer.
    const FactorOwner& owner() const { return s_.made; }
    /// FRONT sets it empty on entry and to itself at the end of a forward section.
    void set_owner(const FactorOwner& o) const { s_.made = o; }
    /// Whether the buffer holds a complete factorisation of pass `pass` made at step `step`
    /// for the current equation count `NSZF`.
    bool serves(int32_t pass, int32_t step) const;
    /// Forgets the owner, the record and the solver's caches (as at the start of the process).
    void forget() const;

    /// Whether the last FRONT call reused the factorisation instead of eliminating.
    bool last_reused() const { return s_.reused; }
    void set_last_reused(bool r) const { s_.reused = r; }

    /// Whether the record is complete, was made for this system's size, buffer capacity and
    /// last elements (`NE`, `NSZF`, `MBUF`, `LASTEL`), and may serve: no Reference guard lives
    /// now, and none started or ended since the record was made (tuned.hpp).
    bool may_serve() const;
    /// Elements in the record.
    std::size_t elements() const { return s_.elem.size(); }
    /// Element number of recorded element idx (0-based).
    int32_t element(std::size_t idx) const { return s_.elem[idx]; }
    /// Whether the element just called, its equations `NK` set, gives recorded element idx's
    /// inputs bit for bit (`NCN`, `NK`, `ESTIFM`).
    bool matches(std::size_t idx) const;
    /// Most nodes of a recorded element.
    int max_nodes() const { return s_.maxncn; }
    /// Stored equations that followed recorded element idx.
    int32_t eliminations(std::size_t idx) const { return s_.nelim[idx]; }
    /// Reduces the right-hand sides in `R1` with the stored equations that followed recorded
    /// element idx, as its elimination did; [in,out] m, ipt: the last stored equation used and
    /// the word after it.
    void reduce(std::size_t idx, int32_t& m, int32_t& ipt, int32_t nqg) const;

    /// The element loop of FRONT call c while its elements give the recorded inputs (call
    /// `may_serve` first): each element routine is called as in a full elimination and its
    /// inputs compared bit for bit with the recorded ones; the right-hand sides are reduced with
    /// the stored equations that followed it. When every element matched, the front is put back
    /// as the recorded forward section left it. At the first element that differs, the front of
    /// the elements before it is rebuilt and the element assembled and eliminated afresh, and
    /// the record goes on with the elements of the call.
    Followed follow(FrontPass& c) const;

    /// Starts a new record (the old one is forgotten).
    void start_record() const;
    /// Adds the element just called (N, `NCN`, `NK`, `ESTIFM`) to the record.
    void record(int32_t N) const;
    /// Adds the count of eliminations that followed the element recorded last.
    void record_eliminations(int32_t n) const { s_.nelim.push_back(n); }
    /// Rebuilds the front of the first `matched` recorded elements, leaving the right-hand
    /// sides alone (their reduction is done), and keeps only those in the record: the start of
    /// a call that goes on with elements of its own.
    void replay(std::size_t matched, Front& f, int32_t nps, int32_t& nblk) const;

    /// Records the front as the forward section left it and the sizes it was made for: the
    /// record is complete.
    void close_record(const Front& f) const;
    /// Puts the front back as the recorded forward section left it (every entry it wrote).
    Front restore() const;

    /// Back-substitution over the stored equations, newest first, for `nqg` right-hand sides.
    /// [in,out] `R1`(1..nszf, 1..nqg).
    /// `loaded`: the right-hand sides are in the row store already.
    static void back_substitute(int32_t nszf, int32_t nqg, bool loaded = false);

private:
    StoredFactorState& s_;
};

/// The solver's stored factorisation.
inline constexpr StoredFactor STORED_FACTOR{STORED_FACTOR_STATE};

}  // namespace model
