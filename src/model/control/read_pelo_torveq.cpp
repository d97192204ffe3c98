/*
 * Turns the cards of the PELO data set into the element inflow table QPELO, where column 0 is the
 * flow and columns 1 to NQAL are the concentrations. PELONEXT delivers one card at a time, and
 * READ_PELO_TORVEQ keeps asking until a card is no inflow card or the file ends. A card is checked
 * before its values are stored, and a bad one ends the run. UPDATE_PELO_TORVEQ has the table
 * filled here at its first call and then works from it.
 */
#include "model/control/read_pelo_torveq.hpp"

#include <algorithm>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "io/upcase.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/param.hpp"

namespace model {

namespace {

bool is_inflow_card(const std::string& id) { return id.compare(0, 3, "DL ") == 0; }

[[noreturn]] void pelo_stop() { io::stop_text_error(" READ_PELO_TORVEQ "); }

// An inflow card must give concentrations and name an element of the mesh.
void check_card(int32_t e, int32_t nest) {
    if (nest != 2) {
        io::write_free(io::CONSOLE_OUT, {std::string_view(" Element inflow salinity must be concentration ")});
        io::write_free(io::CONSOLE_OUT, {std::string_view(" ( NEST must be 2) ")});
        pelo_stop();
    }
    // The range test stands first because IMAT and NOP may only be looked up with an e inside the
    // element table.
    if (e < 1 || e > int32_t(MEL) || BLKNOD.IMAT(e) == 0 || BLKNOD.NOP(e, 1) < 1) {
        static const io::Format which("A, I5");
        io::write_free(io::CONSOLE_OUT, {std::string_view("Element inflow read for an undefined element")});
        io::write(io::CONSOLE_OUT, which, {std::string_view(" Element = "), e});
        pelo_stop();
    }
}

}  // namespace

void PELONEXT(int32_t channel, std::string& id, std::string& data, int32_t& eof) {
    static const io::Format card("A8, A72");
    for (;;) {
        if (io::try_read(channel, card, {io::text(id, 8), io::text(data, 72)}) == io::ReadStatus::EndOfFile) {
            eof = 1;
            return;
        }
        eof = 0;
        io::UPCASE(id);
        // Only the first three letters mark a comment, so "COMMENT" is passed over like "COM", and
        // UPCASE lets "com" match too.
        if (id.compare(0, 3, "COM") != 0 && id != std::string(8, ' ')) return;
    }
}

void READ_PELO_TORVEQ() {
    static const io::Format gap("/, /");
    static const io::Format text("A");
    static const io::Format table_head(
        "/, /, '   PELO ELEMENT INFLOW FOR SALINITY OR EC', /, /, '   ELEMENT', '        FLOW       CONC'");
    static const io::Format fields("3I8, F8.0, 20F8.0");
    static const io::Format row("I10, 5F12.3");
    Blktim& t = BLKTIM;
    // Only the flow is cleared: a flow of 0 makes UPDATE_PELO_TORVEQ skip the element, so its old
    // concentrations are not used.
    for (int32_t e = 1; e <= int32_t(MEL); ++e) t.QPELO(e, 0) = 0.0f;
    io::write(BLK1.LOUT, gap);
    io::write(BLK1.LOUT, text, {std::string_view("   Reading PELO Flows and Salinity (EC)... ")});

    // The limit keeps the reads inside c, which has MQL places.
    const int32_t nqal = std::clamp<int32_t>(BLK1.NQAL, 0, int32_t(MQL));
    std::string id, data;
    int32_t eof = 0;
    PELONEXT(t.IPELO, id, data, eof);
    for (bool first = true; eof == 0 && is_inflow_card(id); first = false) {
        if (first) io::write(BLK1.LOUT, table_head);
        int32_t e = 0, layer = 0, nest = 0;
        float q = 0.0f;
        float c[MQL] = {};
        // A field that is no number names the data set.
        io::read_text(data, fields, io::Targets{&e, &layer, &nest, &q}.add(c, std::size_t(nqal)), t.IPELO,
                      io::channel_name(t.IPELO));
        check_card(e, nest);
        t.QPELO(e, 0) = q;
        for (int32_t k = 1; k <= nqal; ++k) t.QPELO(e, k) = c[k - 1];
        io::write(BLK1.LOUT, row, {e, q, t.QPELO(e, 1)});
        PELONEXT(t.IPELO, id, data, eof);
    }
}

}  // namespace model
