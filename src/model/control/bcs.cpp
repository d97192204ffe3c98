#include "model/control/bcs.hpp"

#include <algorithm>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"
#include "model/control/boundary_table.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"

namespace model {

namespace {

// Values of constituents first..last of node n from the card in the buffer, which must begin
// with `id` (the node field is skipped); then the next card. Any other card ends the run with
// stop `code`: 7201 for a missing "SN" continuation, 7202 and 7203 for a missing "SD" card.
void take_values(std::string_view id, int code, int32_t n, int32_t first, int32_t last) {
    if (!card_is(id)) {
        const bool sn = code == 7201;
        io::write_free(BLK1.LOUT,
                       io::Items{sn ? "ERROR -- EXPECTING TO READ TYPE SN LINE" : "ERROR -- EXPECTING LINE TYPE SD"});
        io::write_free(io::CONSOLE_OUT, io::Items{sn ? "STOP in BCS - Error reading type SN line"
                                                     : "STOP in BCS - Error reading type SD line"});
        io::stop_code(code);
    }
    float v[MQL] = {};
    read_continuation(v, last - first + 1, true);
    for (int32_t k = first; k <= last; ++k) BLKEST.BCV(n, k) = v[k - first];
    read_card_directly();
}

void hold(int32_t n) {
    BLKNOD.NFIX(n) = 1;
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
        BLKNOD.CONC(k, n) = BLKEST.BCV(n, k);
        if (BLK1.DELT > 0.0f) {
            BLKNOD.VDOT(k, n) = (BLKNOD.CONC(k, n) - BLKNOD.VOLD(k, n)) * BLKTIM.ALPHA / BLK1.DELT -
                                BLKNOD.VDOTO(k, n) * (BLKTIM.ALPHA - 1.0f);
        } else {
            BLKNOD.VDOT(k, n) = 0.0f;
        }
    }
}

// Labels, then the lines of surface node n and of its column.
void list_table(int32_t n, int32_t first, int32_t last) {
    list_boundary_labels(first, last);
    list_boundary_values(n, first, last);
    if (BLKNOD.NBELOW(n) != 0) {
        for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) {
            list_boundary_values(j, first, last);
        }
    }
}

}  // namespace

void BCS() {
    static const io::Format head("/, /, ' SPECIAL DISTRIBUTION BOUNDARY CONDITIONS'");
    static const io::Format surface("I8, 8F8.2");
    const int32_t nqal = BLK1.NQAL;
    bool first_group = true;
    while (card_is("SN")) {
        if (first_group) io::write(BLK1.LOUT, head);
        first_group = false;

        int32_t n = 0;
        float v[8] = {};
        io::read_text(BLKCHR.CARDBUF, surface, io::Targets{&n}.add(v, 8));
        verify_index({"BCS", "SN CARD"}, "NODE NUMBER", n, 1, BLK1.NP);
        for (int32_t k = 1; k <= 8; ++k) BLKEST.BCV(n, k) = v[k - 1];
        read_card_directly();
        if (nqal > 8) take_values("SN ", 7201, n, 9, nqal);
        hold(n);

        if (BLKNOD.NBELOW(n) != 0) {
            for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) {
                take_values("SD", 7203, j, 1, 8);
                if (nqal > 8) take_values("SD ", 7202, j, 9, nqal);
                hold(j);
            }
        }

        list_table(n, 1, std::min<int32_t>(nqal, 8));
        if (nqal > 8) list_table(n, 9, nqal);
    }
}

}  // namespace model
