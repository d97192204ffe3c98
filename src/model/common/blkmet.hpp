#pragma once
// Block BLKMET: the met reader's state: per met set (a block of the met file) its element
// types, coefficients and records, the latest and earlier record per met set or element type,
// and the time-series state of the constituent file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// One MET line of a met block as it is consumed: day, hour, then ABSORP, CLOUD, DRYBULB,
/// WETBLB, ATMPR, WIND, SOLARRAD and VAPRPRES. The block's end record has day 1.0E20 and
/// repeats the hour and values of the block's last MET line.
using MetRecord = std::array<float, 10>;

/// What the met reader keeps per met file (block of the met file).
struct MetSet {
    Array1<int32_t, 10> TYPES;       ///< element types that take this block's values (0 = unused slot), 1-based
    float AE = 0.0f;                 ///< evaporation constant of the EV line (not interpolated)
    float BE = 0.0f;                 ///< evaporation slope of the EV line (not interpolated)
    float DAY = 0.0f;                ///< day of the latest record
    float HOUR = 0.0f;               ///< hour of the latest record
    float TE = 0.0f;                 ///< time of the earlier record, hours into its year
    std::vector<MetRecord> RECORDS;  ///< the block's records in file order, its end record last
    std::size_t NEXT = 0;            ///< records consumed so far (the next one to read)
};

/// Time-series source in the constituent-definition file: the latest record's date and the
/// earlier record's time.
struct MetSeries {
    int32_t YNEXT = 0;   ///< year of the latest record
    float DNEXT = 0.0f;  ///< day of the latest record (1.0E20 after "ENDDATA")
    float HNEXT = 0.0f;  ///< hour of the latest record
    float TE = 0.0f;     ///< time of the earlier record, hours into its year
    int32_t NREAD = 0;   ///< records read so far
    bool ENDED = false;  ///< "ENDDATA" was read: no record is read after it
};

struct Blkmet {
    /// Latest (record 1) and earlier (record 2) met record: values 1..8 of a MET line per met
    /// set (met file), or values 1..10 per element type (time series).
    Array3<float, 10, 2, MMAT> METTAB;
    int32_t IUMET = 0;             ///< channel of the met file (0 = none)
    Array1<MetSet, MMETF> METSET;  ///< per met file 1..25: its element types, coefficients and records
    Array1<int32_t, MMAT> IHBPRT;  ///< 1 when the heat-budget line was written this step, per element type 1..100
    Array1<int32_t, MMAT> METWK;   ///< year of the latest record per met set 1..25
    int32_t NMETF = 0;             ///< met sets read from the met file
    int32_t IMETFS = 0;            ///< first-call switch: 1 once the reader started in this model call
    Array1<int32_t, MMAT> METFLG;  ///< 1 for every element type 1..100 in use (met-file source)
    MetSeries SERIES;              ///< time-series source
};

extern Blkmet BLKMET;

}  // namespace model
