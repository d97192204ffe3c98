// Wall-clock time of the process.

#include "model/common/elapsed.hpp"

#include "io/platform.hpp"

namespace model {

namespace {
bool started = false;
double origin = 0.0;
}  // namespace

void ELAPSED(float& T) {
    const double t = double(io::clock_ticks()) / double(io::TICKS_PER_SECOND);
    if (!started) {
        started = true;
        origin = t;
    }
    T = float(t - origin);
}

}  // namespace model
