// BEDLAY: deposition over the step, placement of deposits in the bed layers, the bed tables.
#include "model/processes/bedlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/processes/erosion.hpp"
#include "model/processes/setvel.hpp"

namespace model {

namespace {

constexpr int32_t WAITING = 15;  // THKLAY column of the deposit waiting to be placed
constexpr int32_t LAST = 16;     // THKLAY column of the last step's deposit

/// The deposit (kg/m2) of the step at surface node n, bottom node b: the integral over the step
/// of WSNOD * C * (1 - tau / TAUCD), shear and concentration linear in time and the shear taken
/// at most TAUCD. A critical shear of 0 or less deposits nothing.
float step_deposit(int32_t n, int32_t b) {
    const Blksed& s = BLKSED;
    const float tc = s.TAUCD;
    if (!(tc > 0.0f)) return 0.0f;
    const float t0 = std::min(tc, s.TAUBI(n));
    const float t1 = std::min(tc, s.TAUB(n));
    const float C0 = BLKNOD.VOLD(BLKCON.ISSED, b);
    const float C1 = BLKNOD.CONC(BLKCON.ISSED, b);
    return std::fabs(s.WSNOD(b)) * exchange_step() *
           ((3.0f * tc - t1 - 2.0f * t0) * C0 + (3.0f * tc - 2.0f * t1 - t0) * C1) / (6.0f * tc) / 1000.0f;
}

/// Places the waiting deposit of node n: the upper layers are filled up to their nominal
/// thickness in turn, the rest thickens the bottom layer; then the node's totals and counts.
void place_deposit(int32_t n) {
    Blksed& s = BLKSED;
    const int32_t nlayt = s.NLAYT;
    float P = s.THKLAY(n, WAITING);
    bool placed = false;
    for (int32_t L = 1; L < nlayt && !placed; ++L) {
        float& thk = s.THKLAY(n, L);
        if (!(thk < s.THKL(L))) continue;
        const float room = s.THKL(L) - thk;
        const float add = P / s.DRYL(L);
        if (add <= room) {
            thk += add;
            placed = true;
        } else {
            thk = s.THKL(L);
            P -= s.DRYL(L) * room;
        }
    }
    if (!placed) s.THKLAY(n, nlayt) += P / s.DRYL(nlayt);
    s.THKLAY(n, WAITING) = 0.0f;

    float total = 0.0f;
    for (int32_t L = 1; L <= nlayt; ++L) {
        total += s.THKLAY(n, L);
        s.THKLAY(n, 7 + L) = s.TAUL(L);
        if (s.THKLAY(n, L) > 0.0f) s.NLAYN(n) = L;
    }
    s.BLMAS(n) = total;
}

/// The step's deposition at surface node n: kept in THKLAY(n, 15) and (16) and placed.
void deposit(int32_t n, int32_t b) {
    Blksed& s = BLKSED;
    if (s.TAUBI(n) <= s.TAUCD || s.TAUB(n) <= s.TAUCD) {
        const float D = step_deposit(n, b);
        s.THKLAY(n, WAITING) = D;
        s.THKLAY(n, LAST) = D > 0.0f ? D : 0.0f;
        if (D > 0.0f) place_deposit(n);
    } else {
        s.THKLAY(n, WAITING) = 0.0f;
        s.THKLAY(n, LAST) = 0.0f;
    }
}

/// The initial bed of surface node n: the initial deposit placed, or the restart file's layers.
void initial_bed(int32_t n) {
    Blksed& s = BLKSED;
    if (std::abs(BLK1.IIC) >= 100) {
        s.NLAYN(n) = 1;
        place_deposit(n);
        return;
    }
    for (int32_t L = 1; L <= s.NLAYN(n); ++L) s.BLMAS(n) += s.THKLAY(n, L);
}

int32_t lout() { return BLK1.LOUT; }

void exchange_table() {
    const Blksed& s = BLKSED;
    static const io::Format head(
        "1X, 'NODE', 5X, 'BED SHEAR', 5X, 'BOT.ELEV', 5X, 'BED CHANGE', 4X, 'MASS ER. RATE', 3X, 'SURF. ER. ', 3X, "
        "'DEP. RATE', 4X, 'ER/DEP MASS'");
    static const io::Format line("I5, 1P, 7E14.3");
    io::write(lout(), head);
    const float step = exchange_step();
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        const float dep = s.THKLAY(n, LAST) / step;
        io::write(lout(), line,
                  io::Items{n, s.TAUB(n), s.BLMAS(n), s.BLMAS(n) - BLKNOD.AO(n), s.ERATE1(b), s.ERATE2(b), dep,
                            (s.ERATE1(b) + s.ERATE2(b) - dep) * step});
    }
}

void layer_table() {
    const Blksed& s = BLKSED;
    const int32_t nlayt = s.NLAYT;
    const int32_t old1 = int32_t(s.BLTAU(1, 0));
    const std::size_t w = std::size_t(std::min(134, std::max(65, 10 * nlayt + 35) + 1));
    std::string head(256, ' ');
    const std::string_view title = "  Node  Bed Shear  Sed Dep   Sed Dep   New Layer Thickness (mm)";
    head.replace(0, title.size(), title);
    if (old1 > 0) {
        const std::string_view old = "Old Layer Thickness (mm)";
        head.replace(w - 1, old.size(), old);
    }
    head.resize(w + 26);
    static const io::Format first("/, A");
    io::write(lout(), first, io::Items{std::string_view(head)});

    std::string units = "          (N/m2)    (Kg/m2)   (mm) ";
    static const io::Format number("I10");
    for (int32_t L = 1; L <= nlayt; ++L) units += io::write_text(number, io::Items{L}, 10);
    for (int32_t L = 1; L <= old1; ++L) units += io::write_text(number, io::Items{L}, 10);
    static const io::Format text("A");
    io::write(lout(), text, io::Items{std::string_view(units)});

    static const io::Format line("I5, F10.4, F10.1, 20F10.3");
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t old = int32_t(s.BLTAU(n, 0));
        if (s.NLAYN(n) <= 0 && old <= 0) continue;
        const int32_t b = bottom_node(n);
        float mass = 0.0f, thk = 0.0f;
        for (int32_t L = 1; L <= nlayt; ++L) {
            mass += s.DRYL(L) * s.THKLAY(n, L);
            thk += s.THKLAY(n, L);
        }
        io::Items items{b, s.TAUB(b), mass, thk * 1000.0f};
        for (int32_t L = 1; L <= nlayt; ++L) items << s.THKLAY(n, L) * 1000.0f;
        for (int32_t L = 1; L <= old; ++L) items << s.BLTHK(n, L) * 1000.0f;
        io::write(lout(), line, items);
    }
}

}  // namespace

void BEDLAY(int32_t& MODE) {
    Blksed& s = BLKSED;
    const int32_t npsurf = BLK1.NPSURF;
    for (int32_t n = 1; n <= npsurf; ++n) {
        if (MODE == 2) deposit(n, bottom_node(n));
        else if (MODE == 1) initial_bed(n);
    }
    for (int32_t n = 1; n <= npsurf; ++n) {
        const int32_t b = bottom_node(n);
        s.TAUBI(b) = s.TAUB(b);
        s.TAUBI(n) = s.TAUB(n);
    }

    static const io::Format title("4/, 11X, 'BED SHEARS AND BED PROFILE .............', 2/");
    io::write(lout(), title);
    // The initial bed is listed as the state before the first step.
    const bool print = MODE == 1 || (BLK1.NPRTF != 0 && BLK1.ICYC % BLK1.NPRTF == 0) || BLK1.TET == 0.0f;
    if (!print) return;
    if (MODE == 2) exchange_table();
    layer_table();
}

}  // namespace model
