/*
 * Puts the same two closing lines on the listing and the console, then ends the run through the
 * stop routine, so control does not come back to the caller.
 */
#include "model/processes/not_built.hpp"

#include <string>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"

namespace model {

void not_built(std::string_view routine, std::string_view input) {
    const std::string error = "ERROR -- " + std::string(input) + " needs " + std::string(routine) +
                              ", which is not built in this version";
    const std::string stop = "STOP in " + std::string(routine);
    const int32_t lout = BLK1.LOUT;
    // With LOUT at 0 or less, or its unit closed, only the console gets the lines.
    if (lout > 0 && io::is_open(lout)) {
        io::write_line(lout, error);
        io::write_line(lout, stop);
    }
    io::write_line(io::CONSOLE_OUT, error);
    io::write_line(io::CONSOLE_OUT, stop);
    io::stop_plain_error();
}

}  // namespace model
