#pragma once
// Element reordering for the frontal solver.

#include <cstdint>

namespace model {

/// Reorders the elements for a narrower front: sets IREORD = iop and may rewrite ELORD(1..NE);
/// the node numbering NBC is left alone.
/// The profile-reducing reordering is not built yet: the order of the geometry file is kept,
/// which is a valid processing order (runs without an "IOP" card never call this).
void ELREORD(int32_t iop);

}  // namespace model
