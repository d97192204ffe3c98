#pragma once
// Card conventions shared by the card readers: keyword matching on the first characters of
// the id, the 8-column data fields, and the values carried over to continuation cards.

#include <cstddef>
#include <string_view>

namespace model {

/// Width of a numeric data field; the data part (72 columns) holds fields 1..9.
inline constexpr std::size_t CARD_FIELD_WIDTH = 8;
/// Values per constituent a card or a continuation card carries (data fields 2..9).
inline constexpr int VALUES_PER_CARD = 8;

/// True when the first `n` characters of the card id equal those of `key`, the key taken as
/// blank-padded ("C1" matches "C1", "C1A"... with n = 2; n = 8 compares the whole id).
bool card_is(std::string_view id, std::string_view key, std::size_t n);

/// The 8 columns of data field i (1..9) of a 72-column data part: card columns 8i+1..8i+8.
std::string_view data_field(std::string_view data, int i);

/// Reads `count` values from data fields 2..9 of a continuation card's data part, as 8X, 8F8.0
/// (or 8X, 8F8.2 when `hundredths`). More than 8 values run past the card: the run ends with
/// the error termination of a read past the end.
void read_continuation(std::string_view data, float* values, int count, bool hundredths = false);

}  // namespace model
