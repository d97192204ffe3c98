#pragma once
// State of the tidal averaging that lasts for the whole process (beside the window times, the
// node count and the channel in BLKDEN): nothing resets it between model calls.

#include <cstdint>

#include "io/binary.hpp"
#include "model/common/arrays.hpp"
#include "model/common/param.hpp"
#include "model/common/velocity_record.hpp"

namespace model {

struct TidalAveraging {
    bool started = false;       ///< the first window has begun; until then every call sets up again
    bool short_layout = false;  ///< layout of the velocity file's records, taken at the set-up
    bool with_year = true;      ///< whether they carry the year
    int32_t np = 0;             ///< node count of the last record read
    int32_t year = 0;           ///< year of the last record read
    float last_level = 0.0f;    ///< last value of its level array
    float last_rate = 0.0f;     ///< last value of its rate array
    Array1<float, MNP> sums;    ///< speed sums S(n) of the current window
    Array1<float, MNP> depths;  ///< depths of the last record read
    velfile::Record record;     ///< room for the record being read (no value kept from one read to the next)
    io::ByteWriter out;         ///< room for the output record being written (no value kept)
};

extern TidalAveraging TIDAL;

}  // namespace model
