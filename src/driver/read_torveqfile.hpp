#pragma once
// The model results reader: the first step of the results file "w0.brs" into CRES.

#include <cstdint>
#include <string_view>

#include "driver/driver_data.hpp"

namespace driver {

/// Size in bytes of the file NAME (trailing blanks ignored), 0 when there is no such file.
int64_t FILESIZE(std::string_view NAME);

/// Reads the first step record of "w0.brs" into [in,out] res: res.CRES anew (NPR x NQ, all 0
/// where the file ends early), res.NQ and res.NPR. A file that begins with a 1000-byte header
/// ("ZUM" in any case) takes NQ from the header; a file shorter than 1000 bytes has no header.
/// No file, an empty file or one without a complete step head: messages, operator pause,
/// stop 9. More than 12 constituents or 100000 nodes (or a negative count): pause, stop 11.
void read_torveqfile(Results& res);

/// As read_torveqfile, for a results file of another name.
void read_results_file(std::string_view name, Results& res);

}  // namespace driver
