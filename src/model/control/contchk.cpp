#include "model/control/contchk.hpp"

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"

namespace model {

void CONTCHK() {
    if (BLK1.NCL < 1) return;
    io::write_free(io::CONSOLE_OUT, {std::string_view("STOP in CONTCHK")});
    io::stop_text_error(" CONTCHK - continuity-line checks are not available in this version");
}

}  // namespace model
