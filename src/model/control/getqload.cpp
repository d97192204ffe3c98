/*
 * Echoes the day, model hour and nqal to the console, then passes its arguments on unchanged to
 * WQLDFILE, which fills values.
 */
#include "model/control/getqload.hpp"

#include "io/channels.hpp"
#include "model/control/wqldfile.hpp"

namespace model {

void GETQLOAD(int32_t number, float* values, int32_t year, float day, float hour, int32_t kind, int32_t nqal,
              float model_hour) {
    io::write_free(io::CONSOLE_OUT, io::Items{day, model_hour, nqal});
    WQLDFILE(number, values, year, day, hour, kind, nqal, model_hour);
}

}  // namespace model
