#pragma once
// The card reader: card images of 80 columns (an 8-character id and 72 characters of data),
// comment cards skipped, every line echoed, the card left in a one-card look-ahead buffer
// (normally BLKCHR.CARDID / BLKCHR.CARDBUF); and the direct read of the next card into that
// buffer, which skips no comment and echoes nothing.

#include <cstdint>
#include <string>

#include "model/common/channel_numbers.hpp"

namespace model {

/// Reads the next card that is not a comment from `channel` as A8, A72 into `id` (8 characters)
/// and `data` (72 characters), echoing every line read (comments and blank lines included) to
/// the echo channel ECHO_CHANNEL (the file "MESSTORVEQ.DAT", opened by FILE at the start of
/// every call) as A8, A72. A comment has an all-blank id or an id beginning "com", "COM"
/// or "Com". The card's fields are read with its tabs expanded to the next field (io::read);
/// the echo keeps the line as it stands in the file, tabs included. Reading past the last line
/// ends the run with the error termination (end of file).
void GETCARD(int32_t channel, std::string& id, std::string& data);

/// Reads the next line of the time-step channel BLK1.LIN as A8, A72 into BLKCHR.CARDID and
/// BLKCHR.CARDBUF, a comment card as any other and nothing echoed, and names it (name_card_read).
void read_card_directly();

/// Names the card `id`, read directly (without GETCARD), as what the reads of its data read
/// (for the report of a value beyond the range of its variable).
void name_card_read(const std::string& id);

/// True when the 8-character card id marks a comment card.
bool is_comment_card(const std::string& id);

}  // namespace model
