// Card conventions shared by the card readers.

#include "model/input/cardfields.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blkchr.hpp"

namespace model {

bool card_is(std::string_view key) {
    const std::string_view id = BLKCHR.CARDID;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Past the end of a short id a blank is compared, so key "BN " matches an id holding only
        // "BN".
        const char c = i < id.size() ? id[i] : ' ';
        if (c != key[i]) return false;
    }
    return true;
}

void require_finite(float value, int field) {
    if (std::isfinite(value)) return;
    const std::string_view data = BLKCHR.CARDBUF;
    // CARDBUF starts at card column 9, so field 3 begins at offset 16; the min keeps substr from
    // throwing on a shorter buffer.
    const std::size_t at = std::min(data.size(), std::size_t(8 * (field - 1)));
    io::fail_out_of_range(data.substr(at, 8));
}

void read_continuation(float* values, int count, bool hundredths) {
    // 8X skips data field 1, so the first value comes from field 2.
    static const io::Format whole("8X, 8F8.0");
    static const io::Format cents("8X, 8F8.2");
    if (count <= 0) return;
    io::Targets targets;
    targets.add(values, std::size_t(count));
    io::read_text(BLKCHR.CARDBUF, hundredths ? cents : whole, targets);
}

}  // namespace model
