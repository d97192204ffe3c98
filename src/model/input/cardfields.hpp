#pragma once
// Card conventions shared by the card readers, applied to the card in the look-ahead buffer
// (BLKCHR.CARDID / BLKCHR.CARDBUF): keyword matching on the first characters of the id, and
// the values carried over to continuation cards.

#include <string_view>

namespace model {

/// Values per constituent a card or a continuation card carries (data fields 2..9).
inline constexpr int VALUES_PER_CARD = 8;

/// True when the first key.size() characters of the card id in the buffer equal `key`: "C1"
/// matches "C1", "C1A"...; "BN " (blank third character) matches "BN" but not "BNQ"; an
/// 8-character key compares the whole id.
bool card_is(std::string_view key);

/// Returns when `value`, read from data field `field` (1 = columns 9-16) of the card in the
/// buffer or made from it (a time from a day, a step in seconds from one in hours), is finite;
/// otherwise ends the run as a value beyond the range of its variable does: error 64 naming
/// the field's text and the card.
void require_finite(float value, int field);

/// Reads `count` values from data fields 2..9 of the continuation card in the buffer into
/// [out] values[0..count-1], as 8X, 8F8.0 (or 8X, 8F8.2 when `hundredths`). More than 8 values
/// run past the card: the run ends with the error termination of a read past the end.
void read_continuation(float* values, int count, bool hundredths = false);

}  // namespace model
