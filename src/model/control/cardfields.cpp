// Card conventions shared by the card readers.

#include "model/control/cardfields.hpp"

#include <cassert>

#include "io/format.hpp"

namespace model {

bool card_is(std::string_view id, std::string_view key, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Positions past the end of either string count as blanks, so the key "DT" equals an id
        // that is "DT" followed by blanks.
        const char a = i < id.size() ? id[i] : ' ';
        const char b = i < key.size() ? key[i] : ' ';
        if (a != b) return false;
    }
    return true;
}

std::string_view data_field(std::string_view data, int i) {
    assert(i >= 1 && i <= 9);
    // Field 1 starts at offset 0, field 9 at 64. Data that ends before the field gives an empty
    // view, data that ends inside it a shorter one.
    const std::size_t start = CARD_FIELD_WIDTH * std::size_t(i - 1);
    if (start >= data.size()) return {};
    return data.substr(start, CARD_FIELD_WIDTH);
}

void read_continuation(std::string_view data, float* values, int count, bool hundredths) {
    static const io::Format whole("8X, 8F8.0");
    static const io::Format cents("8X, 8F8.2");
    if (count <= 0) return;
    io::Targets targets;
    targets.add(values, std::size_t(count));
    io::read_text(data, hundredths ? cents : whole, targets);
}

}  // namespace model
