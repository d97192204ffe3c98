#include "model/control/getvel.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/cardfields.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/kept.hpp"

namespace model {

namespace {

/// Per-step bookkeeping of the solution-saving scheme.
void step_entry() {
    Blk1& b = BLK1;
    Blksav& s = BLKSAV;
    const int32_t npass = BLKCON.NPASS;
    ++BLKTIM.IVREC;
    bool any_saved = false;
    for (int32_t p = 1; p <= npass; ++p) any_saved = any_saved || s.ISAVA(p) > 0;
    if (!any_saved && kept.velocity_progress == 0) {
        if (io::is_open(SNAPSHOT_CHANNEL)) io::rewind(SNAPSHOT_CHANNEL);
        kept.velocity_progress = 1;
    }
    for (int32_t p = 1; p <= npass; ++p) {
        if (s.ISAV(p) <= 0) continue;
        verify_index({"GETVEL", "C4 CARD"}, "TIME STEP", b.ICYC, 0, MSAVST);
        s.DTSAV(b.ICYC) = b.DELT / 3600.0f;
        s.ISVSTP(b.ICYC) = s.ISAV(p);
        break;
    }
}

/// The "IV" cards, read once before the first step.
void iv_cards() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    Blkchr& ch = BLKCHR;
    static const io::Format f("I8, 7F8.2");
    static const io::Format direct("A8, A72");
    int32_t cards = 0;
    while (card_is("IV")) {
        int32_t J = 0;
        float u = 0.0f, v = 0.0f, w = 0.0f, depth = 0.0f, X1 = 0.0f, X2 = 0.0f, X3 = 0.0f;
        io::read_text(ch.CARDBUF, f, io::Targets{&J, &u, &v, &w, &depth, &X1, &X2, &X3});
        u = u * b.USCL;
        v = v * b.VSCL;
        w = w * b.WSCL;
        depth = depth * b.ZSCL;
        io::read(b.ICTL, direct, io::Targets{io::text(ch.CARDID, 8), io::text(ch.CARDBUF, 72)});
        // The card's values other than the horizontal velocity, at node n.
        const auto others = [&](int32_t n) {
            d.VEL(3, n) = w;
            d.VEL(4, n) = X1;
            d.VEL(5, n) = X2;
            d.VEL(6, n) = X3;
            d.DEP(n) = depth;
            d.DEPFAC(n) = 0.0f;
        };
        if (J == 0) {
            // One card for every node, with the vertical profile when one is given.
            if (b.VMIN == 1.0f && b.VPOWER == 1.0f) {
                for (int32_t n = 1; n <= b.NP; ++n) {
                    d.VEL(1, n) = u;
                    d.VEL(2, n) = v;
                }
            } else {
                const float F0 = 6.0f / (1.0f + b.VMIN + 4.0f * (std::pow(0.5f, b.VPOWER) * (1.0f - b.VMIN) + b.VMIN));
                for (int32_t s = 1; s <= b.NPSURF; ++s) {
                    d.VEL(1, s) = F0 * u;
                    d.VEL(2, s) = F0 * v;
                    if (d.NBELOW(s) == 0) continue;
                    for (int32_t j = d.NBELOW(s) + 1; j <= d.NBELOW(s) + d.NDEP(s) - 1; ++j) {
                        const float z = float((BLKXYZ.ZNODE(j) - double(d.AO(j))) / double(b.ELEV - d.AO(j)));
                        const float fz = std::pow(z, b.VPOWER) * (1.0f - b.VMIN) + b.VMIN;
                        d.VEL(1, j) = F0 * fz * u;
                        d.VEL(2, j) = F0 * fz * v;
                    }
                }
            }
            for (int32_t n = 1; n <= b.NP; ++n) others(n);
            return;
        }
        verify_index({"GETVEL", "IV CARD"}, "NODE NUMBER", J, 1, b.NP);
        d.VEL(1, J) = u;
        d.VEL(2, J) = v;
        others(J);
        ++cards;
    }
    if (cards != b.NPSURF) {
        io::write_free(b.LOUT, io::Items{std::string_view("ERROR LINE IV NOT FOUND")});
        io::stop_plain_error();
    }
}

/// Appends a constituent carried by the hydrodynamic data.
void add_constituent(int32_t& position, std::string_view name, std::string_view unit) {
    Blk1& b = BLK1;
    verify_index({"GETVEL", "C1 CARD"}, "NUMBER OF CONSTITUENTS", b.NQAL, 0, MQL - 1);
    b.NQAL = b.NQAL + 1;
    position = b.NQAL;
    BLKCHR.CNAME(b.NQAL) = std::string(name);
    BLKCHR.CUNIT(b.NQAL) = std::string(unit);
    BLKCON.IPASSK(b.NQAL) = 0;
}

/// Whether the data carry flow (some |u| + |v| > 0) and a non-zero value in VEL(row, n).
bool carried(int32_t row) {
    const Blknod& d = BLKNOD;
    float speed = 0.0f, value = 0.0f;
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        speed = speed + std::fabs(d.VEL(1, n)) + std::fabs(d.VEL(2, n));
        value = value + d.VEL(row, n);
        if (speed > 0.0f && value != 0.0f) return true;
    }
    return false;
}

/// Processing every call ends with.
void final_processing() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    Blkcon& c = BLKCON;
    for (int32_t n = 1; n <= b.NP; ++n) {
        const float u = d.VEL(1, n), v = d.VEL(2, n);
        d.ALFA(n) = (u == 0.0f && v == 0.0f) ? 0.0f : std::atan2(v, u);
    }
    if (b.ITAUTO == 0 && c.ITEMP == 0 && carried(5)) {
        add_constituent(c.ITEMP, "   TEMP ", "  DEG C ");
        b.ITAUTO = 1;
    }
    if (b.ISAUTO == 0 && c.ISALIN == 0 && carried(4)) {
        add_constituent(c.ISALIN, "  SALIN ", "    PPT ");
        b.ISAUTO = 1;
    }
    if (b.ITAUTO == 1 && c.ITEMP > 0)
        for (int32_t n = 1; n <= b.NP; ++n) d.CONC(c.ITEMP, n) = d.VEL(5, n);
    if (b.ISAUTO == 1 && c.ISALIN > 0)
        for (int32_t n = 1; n <= b.NP; ++n) d.CONC(c.ISALIN, n) = d.VEL(4, n);
}

}  // namespace

void GETVEL() {
    Blk1& b = BLK1;
    const int32_t mode = b.MBAND < 0 ? b.MBAND : b.MBAND % 100;
    if (b.ICYC == 0) {
        // A new run: constituents appended by an earlier run are not this run's.
        b.ITAUTO = 0;
        b.ISAUTO = 0;
    } else if (b.ICYC == 1) {
        kept.velocity_progress = 0;
        // With "IV" cards the step-0 call belongs to this run: what it appended stays in use.
        if (mode >= 0) {
            b.ITAUTO = 0;
            b.ISAUTO = 0;
        }
    }
    if (b.ICYC >= 1) step_entry();

    if (mode < 0) {
        if (b.ICYC == 0) iv_cards();
    } else if (mode <= 1 && b.IVEL > 0) {
        not_built("GETVEL", "a hydrodynamic velocity file");
    }
    final_processing();
}

}  // namespace model
