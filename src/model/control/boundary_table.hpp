#pragma once
// Lines of the boundary-value tables in the listing (node, line and column boundary values).

#include <cstdint>

namespace model {

/// Writes the two label lines of a table for constituents first..last on LOUT: a blank line,
/// then "    NODE" with the names CNAME, then the units CUNIT.
void list_boundary_labels(int32_t first, int32_t last);

/// Writes the value line of node n on LOUT: the node and BCV(n, first..last), as I8, 15F8.3.
void list_boundary_values(int32_t n, int32_t first, int32_t last);

}  // namespace model
