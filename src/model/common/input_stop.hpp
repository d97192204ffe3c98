#pragma once
// Stops of a run on its input: a number read from a card or a file that would index outside
// the model's tables (the run ends with a message instead of writing out of bounds), and input
// that cannot be used for another reason.

#include <cstdint>
#include <string_view>

namespace model {

/// Where a value was read: the routine that reads it and the card or file line it came from,
/// as the message names it ("BN CARD", "PASS LINE", "GEOMETRY FILE PART 3").
struct InputSite {
    std::string_view routine;
    std::string_view source;
};

/// Ends the run for `value`, which lies outside the range of `what`: the line
/// "ERROR -- <source>: <what> OUT OF RANGE:" with the value, then "STOP in <routine>", both on
/// the listing (when it is open) and the console; exit status 1.
[[noreturn]] void range_stop(InputSite at, std::string_view what, int32_t value);
/// The same for a value read as a real (a count given in a real field).
[[noreturn]] void range_stop(InputSite at, std::string_view what, float value);
/// The same for a value read as an 8-byte real (a coordinate of the geometry file).
[[noreturn]] void range_stop(InputSite at, std::string_view what, double value);

/// Returns when lo <= value <= hi; otherwise ends the run through range_stop.
inline void verify_index(InputSite at, std::string_view what, int32_t value, int64_t lo, int64_t hi) {
    if (value < lo || value > hi) range_stop(at, what, value);
}

/// Ends the run on input that no table index check covers: the line "ERROR -- <error>", then
/// "STOP in <routine>", both on the listing (when it is open) and the console; exit status 1.
[[noreturn]] void input_error(std::string_view routine, std::string_view error);

}  // namespace model
