#include "model/processes/bed.hpp"

#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"

namespace model {

void BED() {
    // The initial-bed cards are not read yet; a run that carries cohesive sediment stops here.
    const std::string_view msg = "STOP in BED - initial cohesive sediment bed not supported";
    io::write_free(io::CONSOLE_OUT, io::Items{msg});
    if (BLK1.LOUT > 0) io::write_free(BLK1.LOUT, io::Items{msg});
    io::stop_plain_error();
}

}  // namespace model
