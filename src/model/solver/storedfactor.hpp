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
//   inputs would repeat it bit for bit: such a call follows the stored equations and only
//   reduces its right-hand sides with them.
// - the last pivot choice, in the block BLKFRN (`LPIV`, `PIVOT`);
// - the solver's caches, SOLVE_CACHE (solvecache.hpp), which `forget` empties with the record.
// Everything else of the solver (the front counters, the row store, element work arrays) lives
// only during a call. STORED_FACTOR is the block that holds the owner and the record
// (StoredFactorState, stored_factor_state.hpp), the solver's own, defined in solver_state.cpp.
// The frontal solver (front.cpp) and its re-solution (resol.cpp) set and check the owner; the
// record and what is made of it belong to the accelerator (parallel/accelerator.hpp).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/common/param.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/stored_factor_state.hpp"

namespace model {

/// The stored factorisation's owner, its maker, and the record that lets a later FRONT call
/// reuse it: the block itself. Its const functions read it (and may write the solver's work
/// arrays); those that change it are not const.
class StoredFactor {
public:
    constexpr StoredFactor() = default;

    /// Who made the factorisation in the buffer.
    const FactorOwner& owner() const { return s_.made; }
    /// FRONT sets it empty on entry and to itself at the end of a forward section.
    void set_owner(const FactorOwner& o) { s_.made = o; }
    /// Whether the buffer holds a complete factorisation of pass `pass` made at step `step`
    /// for the current equation count `NSZF`.
    bool serves(int32_t pass, int32_t step) const;
    /// Forgets the owner, the record and the solver's caches (reset_solve_cache), as at the start
    /// of the process; no model call does.
    void forget();

    /// Whether the last FRONT call reused the factorisation instead of eliminating.
    bool last_reused() const { return s_.reused; }
    void set_last_reused(bool r) { s_.reused = r; }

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

    /// Starts a new record (the old one is forgotten).
    void start_record();
    /// Adds the element just called (N, `NCN`, `NK`, `ESTIFM`) to the record.
    void record(int32_t N);
    /// Adds the count of eliminations that followed the element recorded last.
    void record_eliminations(int32_t n) { s_.nelim.push_back(n); }
    /// Rebuilds the front of the first `matched` recorded elements, leaving the right-hand
    /// sides alone (their reduction is done), and keeps only those in the record: the start of
    /// a call that goes on with elements of its own.
    void replay(std::size_t matched, Front& f, int32_t nps, int32_t& nblk);

    /// Records the front as the forward section left it and the sizes it was made for: the
    /// record is complete.
    void close_record(const Front& f);
    /// Puts the front back as the recorded forward section left it (every entry it wrote).
    Front restore() const;
    /// Whether eliminating the recorded elements afresh now (the elimination of pass nps as it
    /// stands, reading whatever it reads) gives the stored equations and the recorded front
    /// word for word. The debug builds check it wherever a call follows the whole record, so
    /// that an input of the elimination the record leaves out fails there instead of handing
    /// the call another system's factors. Leaves the buffer, the front arrays and the element
    /// arrays as they were.
    bool same_afresh(int32_t nps) const;

private:
    /// Assembles recorded element `idx` (its nodes and matrix as recorded) into the front and
    /// eliminates what it completes, as the recording call did.
    void eliminate_recorded(std::size_t idx, Front& f, int32_t nps, int32_t& nblk) const;

    StoredFactorState s_;
};

/// The solver's stored factorisation.
extern StoredFactor STORED_FACTOR;

}  // namespace model
