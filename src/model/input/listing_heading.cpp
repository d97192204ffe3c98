/*
 * Puts the fixed program banner and the run's title on whichever output channel the caller passes.
 * Neither function opens a channel, and the banner does not include the title, which is written by
 * a separate call.
 */
#include "model/input/listing_heading.hpp"

#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blkchr.hpp"

namespace model {

void write_listing_banner(int32_t channel) {
    io::write_line(channel, "1");
    io::write_line(channel, "          FINITE ELEMENT METHOD FOR FLUID FLOW...PROGRAM TORVEQ");
    io::write_line(channel, "          THREE-DIMENSIONAL WATER QUALITY ");
    io::write_line(channel, "");
    io::write_line(channel, "");
    io::write_line(channel, "");
}

void write_listing_title(int32_t channel) {
    static const io::Format fmt("5X, A80");
    io::write(channel, fmt, {std::string_view(BLKCHR.TITLE)});
}

}  // namespace model
