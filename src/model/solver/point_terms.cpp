/*
 * Reports two fatal conditions of an element's diffusion data and ends the run; neither function
 * returns to its caller.
 */
#include "model/solver/point_terms.hpp"

#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/input/getcard.hpp"

namespace model::point_terms {

void no_material_stop(int32_t N) {
    const std::string error = "ERROR -- element " + std::to_string(N) + " has material code " +
                              std::to_string(BLKNOD.IMAT(N)) + ": material type 0 has no diffusion data";
    for (int32_t ch : {int32_t(io::CONSOLE_OUT), ECHO_CHANNEL}) {
        // The console gets the message in either case, the echo channel only when it is open.
        if (ch == ECHO_CHANNEL && !io::is_open(ch)) continue;
        io::write_line(ch, error);
        io::write_line(ch, "STOP in COEF2");
    }
    io::stop_plain_error();
}

void low_diffusion_stop(int32_t N, float difa, float difb) {
    // The values are echoed first, because nothing after the stop runs.
    echo_low_diffusion(N, difa, difb);
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in COEF2 - Low Diffusion Value"});
    io::stop_code(7511);
}

}  // namespace model::point_terms
