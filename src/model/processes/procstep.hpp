#pragma once
// Process phases of a time step.

#include <cstdint>

namespace model {

/// Process phase MODE: 0 once per step before the solution sets, 1 at the start of every
/// iteration of every solution set, 2 at the end of the step (after BEDUPD); other values do
/// nothing.
/// - Mode 0: the heat budget (`RADIAT`) when a temperature constituent is solved (PASS value
///   not 0) or algae or coliforms are carried, else the clock advance of advance_clock; then,
///   with cohesive sediment, `SETVEL`, `BEDSHR`, `WAVESHR`, `DEPRATE`, `EROSMASS`, `EROSSURF`.
/// - Mode 1, with sand: `BEDSHR`, `SEDIMENT`, `SANDRELX` in the first iteration (`ITER` = 1);
///   `SANDRELX` alone in later iterations of a steady step (`DELT` = 0).
/// - Mode 2: `SANDBED` with sand, then `BEDLAY`(2) with cohesive sediment.
void PROCSTEP(int32_t& MODE);

/// The clock advance of a step without heat budget: `HOUR` moves on by `DELT`/3600 hours;
/// each time it passes 24 it is brought back by 24 (and `TET` takes its value), `DAYOFY` moves
/// to the next day and, past the end of the year (366 days when `IYR` is divisible by 4, else
/// 365), `IYR` to the next year. Without a wrap `TET` keeps the value the main routine gave it.
void advance_clock();

/// Moves the calendar to the next day: `DAYOFY` + 1 and, past the end of the year (366 days
/// when `IYR` is divisible by 4, else 365), `IYR` + 1 with `DAYOFY` taken back by that length.
void next_day();

}  // namespace model
