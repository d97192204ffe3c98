#pragma once
// The front of the frontal solver and its elimination: an element's equations are placed in
// the dense front `EQ`, its matrix is added, and every fully summed equation with a usable
// pivot is eliminated and stored in the buffer of eliminated equations (`LCOLB`, `LPIVB`,
// `PIVB`, `HDRB`, `ROWB`, `COLB`).

#include <cstdint>

namespace model {

/// Front counters of one FRONT call (the front arrays are the block BLKFRN).
struct Front {
    int32_t lcol = 0;   ///< LCOL: positions in use, holes included
    int32_t lcmax = 0;  ///< LCMAX: largest LCOL so far
    int32_t ishrk = 0;  ///< ISHRK: holes in the front
};

/// Capacity in words of `HDRB`, `ROWB` and `COLB` that may be used: `MBUF`, never more than
/// the arrays hold.
int32_t buffer_words();

/// Clears `LDST` and sets `NK`(1..NCN) for element N: the equation `NBC` of each node, negative
/// when N is the equation's `LASTEL`, 0 for a node without an equation or a node number 0.
void set_element_equations(int32_t N);

/// Places the equations `NK`(1..NCN) of element N in the front (known ones where they are, new
/// ones in the first hole from the search start or at the end), marks every equation whose
/// last element is N fully summed and adds `ESTIFM` into `EQ`. [out] `LDST`, `LHED`, `NLOC`.
/// Stops with 7801 when a new equation finds no hole in a front of `MFRNT` positions.
void assemble_element(int32_t N, Front& f);

/// Eliminates fully summed equations while the one of largest diagonal magnitude has a pivot
/// of at least 1e-8 in magnitude; each is stored in the buffer (SOLVE_CACHE's
/// `buffer_generation` changes with it). `rhs`: the `NQG` right-hand
/// sides in `R1` are reduced as well (false when their reduction is done already).
/// [out] `LPIV`, `PIVOT`: the last pivot choice. Returns the equations eliminated. The tuned
/// path eliminates up to four successive pivots in one sweep of the front, with the bits of one
/// at a time (the path under a Reference guard).
/// Stops with 8140 (XWRT of pass nps, block nblk) when the buffer is full.
int32_t eliminate_summed(Front& f, int32_t nqg, bool rhs, int32_t nps, int32_t& nblk);

/// The right-hand-side work of the elimination of stored equation m, whose entries start at
/// word ipt: `QR`(k) = `R1`(e, k) / pivot into `R1`(e, k) for the pivot's equation e, then every
/// other equation of the stored front whose pivot-column entry is not below 1e-29 in magnitude
/// loses `QR`(k) (0 when below 1e-29) times that entry, for members k = 1..nqg.
void reduce_rhs_with_stored(int32_t m, int32_t ipt, int32_t nqg);

/// The unsatisfied-elimination report of a front that still holds equations after the
/// element loop (listing and console), BUFFILES(1), then stop 7802.
[[noreturn]] void stop_unsatisfied(const Front& f);

}  // namespace model
