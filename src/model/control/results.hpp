#pragma once
// The model's binary output at the end of a time step: the results record (one per saved step,
// layout chosen by the constituents carried) and the restart snapshot (rewritten every step).

#include <cstdint>
#include <vector>

#include "io/binary.hpp"

namespace model {

/// Model time of the records, hours from the start of the year: (`DAYOFY` - 1) * 24 + `TET`.
float record_time();

/// Puts into `w` (cleared first) the bytes of the results step record at time T: T, the count
/// word, `NP`, `IYR`, then the node arrays of the layout (sand, sediment, concentrations only,
/// default).
void results_step_bytes(float T, io::ByteWriter& w);

/// Writes one results record at time T on `IRESU`: the step record, and in the
/// concentrations-only layout with an "SVWQBED" card one further write of `CONB`(k, 1..NP) per
/// bed-coupled constituent. Every write is one framed record, or raw bytes when `IBINRS` = 1.
void write_results_record(float T);

/// The writes of the restart snapshot at time T, in order (one, or two in the default layout).
std::vector<std::vector<uint8_t>> restart_snapshot_bytes(float T);

/// Rewinds the restart file `IRSTOUT` and writes the snapshot at time T from its beginning
/// (a raw stream: the file then holds the latest step only).
void write_restart_snapshot(float T);

}  // namespace model
