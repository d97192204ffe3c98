#pragma once
// What the frontal solver and its re-solution carry from one call to the next beside the stored
// factorisation: work a later call takes again instead of making it anew. None of it changes a
// result. The solver's own state (defined in solver_state.cpp); reset_solve_cache empties it.

#include <cstdint>
#include <vector>

namespace model {

struct SolveCache {
    /// Changes whenever the elimination stores an equation in the buffer of BLKBUF: what is made
    /// from the stored equations stays valid while it does not.
    uint64_t buffer_generation = 0;

    /// RESOL: for each stored equation m (index m, 1-based), the element calls of the order after
    /// which every row of its stored front has all its element contributions; made for the
    /// buffer of `rows_generation` and for `rows_last_call`, per equation the last element call
    /// that adds to its row.
    std::vector<int32_t> rows_need;
    std::vector<int32_t> rows_last_call;
    uint64_t rows_generation = ~uint64_t(0);

    /// The back-substitution on the row store: for each stored equation m (index m), the stored
    /// equations whose values its sum reads besides its own, as the range of their indices
    /// reads_first(m)..reads_last(m) (empty when it reads none); reads_first 0 where that cannot
    /// be shown: a weight that is not finite, a pivot weight other than ±0, a read of an
    /// equation's row that no later stored equation makes, or a row two equations make. Made
    /// for the buffer of `reads_generation` holding `reads_neqb` equations in `reads_ipt` words.
    std::vector<int32_t> reads_first;
    std::vector<int32_t> reads_last;
    /// Per stored equation, the row it makes (its pivot's header). All three are empty where
    /// the stored equations' words or pivot rows lie outside the buffer and the row store.
    std::vector<int32_t> reads_row;
    /// Whether the ranges were made for the buffer, and whether a walk on it made enough values
    /// of ±0 that the next should make them.
    bool reads_made = false;
    bool reads_wanted = false;
    uint64_t reads_generation = ~uint64_t(0);
    int32_t reads_neqb = -1;
    int32_t reads_ipt = -1;

    /// FRONT: space of the right-hand sides held while a pass follows the stored factorisation:
    /// per followed element its `F`, member by member, and its node count. Each slot is written
    /// before it is read; a later call reuses the space as it is.
    std::vector<float> held_f;
    std::vector<int> held_ncn;
};

extern SolveCache SOLVE_CACHE;

/// SOLVE_CACHE to its start-of-process state: the buffer's generation 0, no table of RESOL's and
/// no space for held right-hand sides. Forgetting the stored factorisation empties it with it
/// (StoredFactor::forget); no model call does.
void reset_solve_cache();

}  // namespace model
