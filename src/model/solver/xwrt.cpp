/*
 * Ends the run when a buffer block would have to go to or come from file. The arguments are
 * ignored, and the differing stop codes tell which direction was attempted.
 */
#include "model/solver/xwrt.hpp"

#include <string_view>

#include "io/channels.hpp"
#include "io/stop.hpp"

namespace model {

void XWRT(int32_t& /*IUNIT*/, int32_t& /*NBLK*/, int32_t& /*NPS*/) {
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in  XWRT - increase buffer size")});
    io::stop_code(8140);
}

void XRED(int32_t& /*IUNIT*/, int32_t& /*NBLK*/, int32_t& /*NPS*/) {
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in  XRED - increase buffer size")});
    io::stop_code(8130);
}

}  // namespace model
