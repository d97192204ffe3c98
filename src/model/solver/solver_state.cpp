// The solver's own lasting state, in static storage: the stored factorisation with its owner
// and record, the caches kept beside it and the row store's work rows.

#include "model/solver/rowstore_work.hpp"
#include "model/solver/solvecache.hpp"
#include "model/solver/storedfactor.hpp"

namespace model {

SolveCache SOLVE_CACHE;
constinit RowStoreWork ROWSTORE_WORK;
constinit StoredFactor STORED_FACTOR;

void reset_solve_cache() { SOLVE_CACHE = SolveCache{}; }

}  // namespace model
