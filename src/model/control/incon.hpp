#pragma once
// Constituent-definition file: constituent list, solution sets, tolerances, site data, global
// kinetic constants and the rate tables per element type.

#include <cstdint>
#include <string_view>

namespace model {

/// Reads the constituent-definition file from its start on channel IUZQK and fills the
/// constituent members of the global data (types, labels, positions, solution sets IQLST/NQGL,
/// CONV, BEDM flags, site data, kinetic constants, sand classes, RATEQ/RATEB per element type
/// 0..100); echoes what it read to the listing (LOUT). Every error ends the run.
void INCON();

/// Reports a malformed line of the constituent-definition file on the console and the listing
/// (an empty line, the id and the line side by side, the message) and ends the run with the
/// text " Subroutine INCON " and a failure status.
[[noreturn]] void INCERR(int32_t lout, std::string_view message, std::string_view id, std::string_view line);

/// The integer read from the characters of the 8-character [in] id after position pos
/// (1-based); stops through INCERR (with [in] line) when it is above max or not above 0.
int32_t CARDINT(std::string_view id, std::string_view line, int32_t pos, int32_t max);

}  // namespace model
