#pragma once
// Element reordering for the frontal solver: a profile-reducing numbering of the equations,
// the elements ordered by their new numbers, and the order kept in the cache file "OPTM_TMP".

#include <cstdint>

namespace model {

/// Name of the element-order cache file (current directory); it outlives the run.
inline constexpr const char* ORDER_CACHE_FILE = "OPTM_TMP";

/// Reorders the elements for a narrow front. Sets IREORD = iop; its magnitude chooses the
/// start-vertex method (STARTND), a negative value lets a cached order be read back when the
/// cache holds one record of NE, |iop| and a permutation of 1..NE. A computed order is
/// written to the cache when |iop| > 0.
/// [in] NSZF and NBC(1..NP) (the vertices, 1..NSZF), NE, NOP, NCORN, IMAT, DIFF;
/// [in,out] ELORD(1..NE): a permutation of the element numbers on return;
/// [out] LASTEL(1..NSZF) for the new order (left by the front simulation).
/// The node numbering is left alone. Stops (status 1): too little work space (two console
/// lines), in-core storage exhausted, a front simulation that does not empty.
void ELREORD(int32_t iop);

namespace reorder {

/// Words of work space the reordering needs for nszf vertices and ne elements.
int64_t storage_needed(int64_t nszf, int64_t ne);
/// Ends the run with the work-space message when storage_needed exceeds the work space.
void check_storage(int64_t nszf, int64_t ne);

}  // namespace reorder

}  // namespace model
