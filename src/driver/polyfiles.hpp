#pragma once
// Readers of the driver's polygon file and station file.

#include <string_view>

#include "driver/driver_data.hpp"

namespace driver {

/// Reads the polygon file POLYF into [out] poly, writing the count lines on the console and
/// the log channel `log`. More than 99 vertices in a polygon: the driver's error report.
void read_polygon_file(std::string_view POLYF, Polygons& poly, int log);

/// Reads the station file STAF into [out] sta (count from columns 20-25 of line 1, then one
/// free-format record per station: unused integer, x, y, name). A count above 99 (the weights
/// file's limit) or below 0 is refused with the driver's error report before any record is read.
void read_station_file(std::string_view STAF, Stations& sta, int log);

}  // namespace driver
