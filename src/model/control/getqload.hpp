#pragma once
// Values of the load-file cards ("BNQ", "BCQ", "NLQ", "DLQ").

#include <cstdint>

namespace model {

/// Writes the console line with the day, the model hour and nqal, then hands everything to
/// WQLDFILE. number: node, line or element of the card; kind: 0 "BNQ", 1 "BCQ", 2 "NLQ",
/// 3 "DLQ". [out] values: value 1 in values[0]; nqal values for kinds 0 and 1, nqal + 1 for
/// kinds 2 and 3 (flow first).
void GETQLOAD(int32_t number, float* values, int32_t year, float day, float hour, int32_t kind, int32_t nqal,
              float model_hour);

}  // namespace model
