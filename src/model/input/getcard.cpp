// The card reader.

#include "model/input/getcard.hpp"

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"

namespace model {

bool is_comment_card(const std::string& id) {
    const std::string_view head = std::string_view(id).substr(0, 3);
    if (head == "com" || head == "COM" || head == "Com") return true;
    return id.find_first_not_of(' ') == std::string::npos;
}

void GETCARD(int32_t channel, std::string& id, std::string& data) {
    static const io::Format card("A8, A72");
    do {
        io::read(channel, card, io::Targets{io::text(id, 8), io::text(data, 72)});
        io::write(ECHO_CHANNEL, card, io::Items{std::string_view(id), std::string_view(data)});
    } while (is_comment_card(id));
    name_card_read(id);
}

void name_card_read(const std::string& id) { io::set_text_source(std::string(io::trim_right(id)) + " CARD"); }

}  // namespace model
