// Wall-clock time of the process.

#include "model/input/elapsed.hpp"

#include "io/platform.hpp"
#include "model/common/kept.hpp"

namespace model {

void ELAPSED(float& T) {
    const double t = double(io::clock_ticks()) / double(io::TICKS_PER_SECOND);
    if (!KEPT.clock_started) {
        KEPT.clock_started = true;
        KEPT.clock_origin = t;
    }
    // Subtracting in double before narrowing keeps short intervals that a float of a large clock
    // reading would round away.
    T = float(t - KEPT.clock_origin);
}

}  // namespace model
