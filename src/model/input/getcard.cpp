// The card reader.

#include "model/input/getcard.hpp"

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"

namespace model {

bool is_comment_card(const std::string& id) {
    const std::string_view head = std::string_view(id).substr(0, 3);
    if (head == "com" || head == "COM" || head == "Com") return true;
    return id.find_first_not_of(' ') == std::string::npos;
}

namespace {

// The echo holds the card as it stands in the file: a line with tabs is echoed with its tabs,
// not as the fields read from it.
void echo_card(const io::Format& card, int32_t channel, const std::string& id, const std::string& data) {
    const std::string_view line = io::last_line_read(channel);
    if (line.find('\t') == std::string_view::npos) {
        io::write(ECHO_CHANNEL, card, io::Items{std::string_view(id), std::string_view(data)});
        return;
    }
    std::string as_read(line.substr(0, 80));
    as_read.resize(80, ' ');
    io::write(ECHO_CHANNEL, card,
              io::Items{std::string_view(as_read).substr(0, 8), std::string_view(as_read).substr(8)});
}

}  // namespace

void GETCARD(int32_t channel, std::string& id, std::string& data) {
    static const io::Format card("A8, A72");
    do {
        io::read(channel, card, io::Targets{io::text(id, 8), io::text(data, 72)});
        echo_card(card, channel, id, data);
    } while (is_comment_card(id));
    name_card_read(id);
}

void read_card_directly() {
    static const io::Format card("A8, A72");
    io::read(BLK1.LIN, card, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(BLKCHR.CARDBUF, 72)});
    name_card_read(BLKCHR.CARDID);
}

void name_card_read(const std::string& id) { io::set_text_source(std::string(io::trim_right(id)) + " CARD"); }

}  // namespace model
