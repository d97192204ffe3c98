#pragma once
// Element order from the new equation numbers: four-word keys and the selection rule.

#include <cstdint>

#include "model/mesh/elgraph.hpp"

namespace model::reorder {

inline constexpr int KEY_WORDS = 4;

/// Key of each element e = 1..ne in [out] key[4 (e - 1) .. 4 (e - 1) + 3]: the four smallest
/// of newnum(q) over its vertex list (repeats count separately), increasing, 0 beyond the
/// list's length.
void element_keys(const int32_t* newnum, int32_t ne, int32_t* key);

/// Whether key a is chosen over key c: a smaller first word, or an equal first word and a
/// smaller word in any of the places 2 to 4 (not a lexicographic comparison).
inline bool chosen_over(const int32_t* a, const int32_t* c) {
    if (a[0] != c[0]) return a[0] < c[0];
    return a[1] < c[1] || a[2] < c[2] || a[3] < c[3];
}

/// The new element order [out] order[0..ne) from the keys (first words 0..maxkey). Position
/// p takes what a scan of the unplaced elements in ascending number leaves as its choice, an
/// element replacing the choice when chosen_over holds; of equal keys the lower number comes
/// first. Only elements with the smallest first word can end a scan as its choice, and the
/// first of them always replaces an earlier choice, so each scan runs over those alone.
void order_by_keys(const int32_t* key, int32_t ne, int32_t maxkey, Workspace& ws, int32_t* order);

}  // namespace model::reorder
