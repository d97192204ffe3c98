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
#include "model/common/param.hpp"

namespace model {

namespace {

bool id_starts(std::string_view prefix) { return std::string_view(BLKCHR.CARDID).substr(0, prefix.size()) == prefix; }

// Next card straight from the time-step channel into the look-ahead buffer.
void read_card() {
    static const io::Format card("A8, A72");
    io::read(BLK1.LIN, card, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(BLKCHR.CARDBUF, 72)});
}

[[noreturn]] void fail(const char* listing, int code) {
    io::write_free(BLK1.LOUT, io::Items{listing});
    io::write_free(io::CONSOLE_OUT, io::Items{code == 7201 ? "STOP in BCS - Error reading type SN line"
                                                           : "STOP in BCS - Error reading type SD line"});
    io::stop_code(code);
}

// Values of constituents first..last of node n from the card's data; the node field is skipped.
void read_values(int32_t n, int32_t first, int32_t last) {
    static const io::Format values("8X, 8F8.2");
    io::Targets t;
    for (int32_t k = first; k <= last; ++k) t << BLKEST.BCV(n, k);
    io::read_text(BLKCHR.CARDBUF, values, t);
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

void list_table(int32_t n, int32_t first, int32_t last) {
    static const io::Format names("/, 3X, ' NODE', 8A8");
    static const io::Format units("8X, 8A8");
    static const io::Format row("I8, 15F8.3");
    io::Items nm, un;
    for (int32_t k = first; k <= last; ++k) {
        nm << std::string_view(BLKCHR.CNAME(k));
        un << std::string_view(BLKCHR.CUNIT(k));
    }
    io::write(BLK1.LOUT, names, nm);
    io::write(BLK1.LOUT, units, un);
    auto line = [&](int32_t j) {
        io::Items it{j};
        for (int32_t k = first; k <= last; ++k) it << BLKEST.BCV(j, k);
        io::write(BLK1.LOUT, row, it);
    };
    line(n);
    if (BLKNOD.NBELOW(n) != 0) {
        for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) line(j);
    }
}

}  // namespace

void BCS() {
    static const io::Format head("/, /, ' SPECIAL DISTRIBUTION BOUNDARY CONDITIONS'");
    static const io::Format surface("I8, 8F8.2");
    const int32_t nqal = BLK1.NQAL;
    bool first_group = true;
    while (id_starts("SN")) {
        if (first_group) io::write(BLK1.LOUT, head);
        first_group = false;

        int32_t n = 0;
        float v[8] = {};
        io::read_text(BLKCHR.CARDBUF, surface, io::Targets{&n}.add(v, 8));
        if (n < 1 || n > int32_t(MNP)) {
            io::write_free(BLK1.LOUT, io::Items{"ERROR -- SN CARD NODE NUMBER OUT OF RANGE", n});
            io::write_free(io::CONSOLE_OUT, io::Items{"ERROR -- SN CARD NODE NUMBER OUT OF RANGE", n});
            io::write_free(io::CONSOLE_OUT, io::Items{"STOP in BCS"});
            io::stop_plain_error();
        }
        for (int32_t k = 1; k <= 8; ++k) BLKEST.BCV(n, k) = v[k - 1];
        read_card();
        if (nqal > 8) {
            if (!id_starts("SN ")) fail("ERROR -- EXPECTING TO READ TYPE SN LINE", 7201);
            read_values(n, 9, nqal);
            read_card();
        }
        hold(n);

        if (BLKNOD.NBELOW(n) != 0) {
            for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) {
                if (!id_starts("SD")) fail("ERROR -- EXPECTING LINE TYPE SD", 7203);
                read_values(j, 1, 8);
                read_card();
                if (nqal > 8) {
                    if (!id_starts("SD ")) fail("ERROR -- EXPECTING LINE TYPE SD", 7202);
                    read_values(j, 9, nqal);
                    read_card();
                }
                hold(j);
            }
        }

        list_table(n, 1, std::min<int32_t>(nqal, 8));
        if (nqal > 8) list_table(n, 9, nqal);
    }
}

}  // namespace model
