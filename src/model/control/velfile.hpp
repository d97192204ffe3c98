#pragma once
// Records of the hydrodynamic model's velocity file, read alike by the velocity input and the
// tidal averaging. Every field is 4 bytes, little-endian; one record per saved hydrodynamic time:
//
//   long, with year:   T, NP, NDF, NE, year; per node u, v, depth, salinity, temperature,
//                      sixth value, w (7 reals); NE reals (skipped); NP rates of change of depth
//   long, no year:     as above without the year
//   short, with year:  T, NP, year; per node u, v, depth (3 reals); NP level values;
//                      NP rates of change of depth
//   short, no year:    as above without the year
//
// On a channel opened "UNFORMATTED" each record is one framed record; on a channel opened
// "BINARY" the same bytes follow one another without marks.

#include <cstdint>

#include "model/common/velocity_record.hpp"

namespace model::velfile {

enum class Layout { Long, Short };

enum class Read {
    Ok,
    EndOfFile,   ///< no further record
    Short,       ///< the file ends inside a record: bytes left, fewer than its layout needs
    InputError,  ///< the record does not hold what its layout needs
    NodeCount,   ///< the record's NP differs from the node count asked for (NP set, arrays not read)
};

/// How the next record is to be read.
struct Request {
    Layout layout = Layout::Long;
    bool with_year = true;
    /// The record's NP must equal this (checked before any per-node value is read); -1 only
    /// requires 0 <= NP <= MNP.
    int32_t np = -1;
    /// Raw streams carry no record bounds, so a missing year field cannot fail the read itself.
    /// With this set, a read with the year is an input error when the stream's length is a
    /// whole number of records without the year but not with it.
    bool probe_year = false;
};

/// Reads the next record from `channel` (framed or raw by the form it was opened with) into
/// [out] rec. At end of file, after an input error or a node-count mismatch the record is
/// partly filled (NP is set for NodeCount).
Read read_record(int channel, const Request& request, Record& rec);

}  // namespace model::velfile
