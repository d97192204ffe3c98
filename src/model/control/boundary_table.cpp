/*
 * Writes the label and value lines of the boundary-value tables; both functions take the same
 * constituent range, so a wide table can be printed in blocks.
 */
#include "model/control/boundary_table.hpp"

#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkest.hpp"

namespace model {

void list_boundary_labels(int32_t first, int32_t last) {
    static const io::Format names("/, 3X, ' NODE', 8A8");
    static const io::Format units("8X, 8A8");
    io::Items nm, un;
    for (int32_t k = first; k <= last; ++k) {
        nm << std::string_view(BLKCHR.CNAME(k));
        un << std::string_view(BLKCHR.CUNIT(k));
    }
    io::write(BLK1.LOUT, names, nm);
    io::write(BLK1.LOUT, units, un);
}

void list_boundary_values(int32_t n, int32_t first, int32_t last) {
    // Node and values take 8 columns each, the widths of the label lines, so every value stands
    // under its name and unit.
    static const io::Format row("I8, 15F8.3");
    io::Items it{n};
    for (int32_t k = first; k <= last; ++k) it << BLKEST.BCV(n, k);
    io::write(BLK1.LOUT, row, it);
}

}  // namespace model
