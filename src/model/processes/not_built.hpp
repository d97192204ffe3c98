#pragma once
// Stop of a run whose input asks for a process routine this version does not build yet.

#include <string_view>

namespace model {

/// Ends the run because `input` asks for `routine`, which is not built yet: the line
/// "ERROR -- <input> needs <routine>, which is not built in this version", then
/// "STOP in <routine>", both on the listing (when it is open) and the console; exit status 1.
[[noreturn]] void not_built(std::string_view routine, std::string_view input);

}  // namespace model
