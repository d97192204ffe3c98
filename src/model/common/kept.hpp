#pragma once
// State of single routines that lasts for the whole process, outside the reset rules of a
// model call: first-call switches and what a routine carries from one call to the next.
// reset.hpp lists everything that is kept between model calls.

#include <cstdint>

namespace model {

struct Kept {
    // ELAPSED: the clock's origin, taken at its first call in the process and never reset.
    bool clock_started = false;
    double clock_origin = 0.0;  ///< seconds of the process clock at the first call

    /// WQMAIN: 1 once the first model call of the process has started (INITHOOK runs once).
    int32_t INITDN = 0;

    /// FILCON: true after its first call, which points LIN at the control file; later calls
    /// (later model calls too) read from whatever channel LIN holds.
    bool filcon_called = false;

    /// LOAD: true after its first call; NPALL, NEALL and ELPOS are taken at that call and
    /// again at the first step (ICYC = 1) of every run.
    bool load_counted = false;
};

extern Kept KEPT;

}  // namespace model
