#pragma once
// Continuity lines: completion of the lines and the table of their checks.

namespace model {

/// Completes the continuity lines LINE/LMT and writes their table to the listing. This
/// version handles the runs without continuity lines (NCL below 1: nothing to do); a run
/// with continuity lines stops with a message (not built yet).
void CONTCHK();

}  // namespace model
