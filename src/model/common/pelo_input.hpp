#pragma once
// State of the element inflows of the PELO data set (UPDATE_PELO_TORVEQ) that lasts from one
// step to the next: every model run reads the data set it names once (reset_pelo_input).

#include <cstdint>

namespace model {

struct PeloInput {
    int32_t data_set_read = 0;  ///< 1 once this run's data set has been read
};

extern PeloInput PELO_INPUT;

}  // namespace model
