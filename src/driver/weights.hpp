#pragma once
// The weights table: filled run by run from the model results, normalised, written to the
// weights file.

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/driver_data.hpp"

namespace driver {

inline constexpr double WEIGHT_FLAG = -9.99;  ///< a column or row that cannot be normalised

/// [out] wgt.WGT: NPOLY x NSTA, every entry 0.
void create_weights(Weights& wgt, int32_t NPOLY, int32_t NSTA);

/// Stores the columns FIRST..FIRST+NC-1 of [in,out] wgt from the results [in] res of one run:
/// each polygon's mean of tracer k over its nodes inside (search.IPTS), or the tracer at its
/// centroid node when it holds none. A node the results file does not hold (above res.NPR) has
/// no value and is left out of the mean; a polygon none of whose nodes is held takes its
/// centroid node, and a centroid node the file does not hold gives 0 (as does a tracer
/// column the file does not hold).
void store_weights(Weights& wgt, const Search& search, const Results& res, int32_t FIRST, int32_t NC);

/// Divides every column of [in,out] wgt by its maximum, then every row by its sum. A column
/// whose maximum is negative, or a row whose sum is negative, becomes WEIGHT_FLAG. A column
/// whose maximum is exactly 0 (a station that reaches no polygon) becomes all 0; a row whose
/// sum is exactly 0 (a polygon no station reaches) becomes WEIGHT_FLAG.
void normalise_weights(Weights& wgt);

/// A polygon whose row [in] wgt normalisation flagged (no tracer reaches it, so every weight is
/// WEIGHT_FLAG) is named in a warning on the console and the log channel `log`.
void warn_unreached_polygons(const Weights& wgt, int log);

/// A weight that is not a number (no column or row rule gives one from finite results) never
/// reaches the weights file: the driver's error report naming the first such polygon and
/// station ends the run.
void refuse_undefined_weights(const Weights& wgt, const Stations& sta, int log);

/// The weights file's header line (without its line end): the station names of [in] sta, each
/// in 8 columns followed by a comma and a blank.
std::string weights_header(const Stations& sta);

/// Writes the weights file WTF (header, comma lines, fixed lines) after its progress line on
/// the console and the log channel `log`. The file is made whole and then replaces an earlier
/// one; a failed write or rename gets the driver's error report, then " ERROR -- WRITE FAILED ON
/// <file>: <reason>" on the error stream, and leaves an earlier file as it was.
void write_weights_file(std::string_view WTF, const Weights& wgt, const Search& search, const Stations& sta, int log);

/// The end of the model runs: normalise_weights, warn_unreached_polygons,
/// refuse_undefined_weights, then write_weights_file.
void write_weights(std::string_view WTF, Weights& wgt, const Search& search, const Stations& sta, int log);

}  // namespace driver
