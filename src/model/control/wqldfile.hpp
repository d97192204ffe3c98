#pragma once
// The water-quality load file: opened on first use, values of the load-file cards.

#include <cstdint>

namespace model {

/// Makes sure the load file is open (asks for its name on the console when no "GRPHIN" file
/// was given and opens it "OLD" on channel 12, IUGRF = 12) and fills the card's values from
/// the current load record. Arguments as GETQLOAD. [out] values[0 .. m-1], m = nqal for kinds
/// 0 and 1, nqal + 1 for kinds 2 and 3.
void WQLDFILE(int32_t number, float* values, int32_t year, float day, float hour, int32_t kind, int32_t nqal,
              float model_hour);

}  // namespace model
