#pragma once
// The heading lines that several parts of the model write at the top of a listing page.

#include <cstdint>

namespace model {

/// The program banner on [in] channel: the line "1", the program line, the model line and
/// three empty lines (the banner of the file summary, the results and the selected-node output).
void write_listing_banner(int32_t channel);

/// The run's title TITLE on [in] channel, laid out as 5X, A80.
void write_listing_title(int32_t channel);

}  // namespace model
