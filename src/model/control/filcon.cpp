/*
 * Turns the control cards at the head of a time step into the step length and, for each solution
 * pass, the choice between a new factorisation and the re-use of an earlier one. FILCON looks one
 * card ahead: a card is tested in the shared buffer and replaced once its fields are taken, which
 * fixes the order DT, SV, RS. Switches get their defaults first and card values second, and the
 * result is checked before DELT is set. check_reuse is a separate test for a single pass, made
 * against the saved-step marks and the solver's own state.
 */
#include "model/control/filcon.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/kept.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/buffiles.hpp"
#include "model/solver/resol.hpp"

namespace model {

namespace {

// Values a card of nine 8-column fields holds; passes beyond it keep their defaults.
constexpr int32_t SWITCHES_PER_CARD = 9;

// Overwrites CARDID and CARDBUF, so the fields of the current card must be read before this call.
void next_card() { GETCARD(BLK1.LIN, BLKCHR.CARDID, BLKCHR.CARDBUF); }

[[noreturn]] void console_stop(std::string_view text, int code) {
    io::write_free(io::CONSOLE_OUT, io::Items{text});
    io::stop_code(code);
}

/// Reads one switch per pass (9I8) from the current card into [out] a(1..npass).
void read_switches(Array1<int32_t, MQL>& a, int32_t npass) {
    static const io::Format f("9I8");
    io::Targets t;
    // With 12 passes, a(1..9) come from the card and a(10..12) stay as the caller set them, so
    // defaults must be in place before the read.
    for (int32_t k = 1; k <= std::min(npass, SWITCHES_PER_CARD); ++k) t << a(k);
    io::read_text(BLKCHR.CARDBUF, f, t);
}

void write_switches(const io::Format& f, const Array1<int32_t, MQL>& a, int32_t npass) {
    io::Items items;
    for (int32_t k = 1; k <= npass; ++k) items << a(k);
    io::write(BLK1.LOUT, f, items);
}

void write_isav(int32_t npass) {
    static const io::Format f("5X, 'ISAV ', 8I5");
    write_switches(f, BLKSAV.ISAV, npass);
}

void write_iresl(int32_t npass) {
    static const io::Format f("5X, 'IRESL', 8I5");
    write_switches(f, BLKSAV.IRESL, npass);
}

// The re-use of a step that holds no saved solution: the four error lines, the buffer files
// deleted, the stop.
[[noreturn]] void iresl_not_defined(int32_t step) {
    const int32_t lout = BLK1.LOUT;
    static const io::Format f("' ISAV = 0  AND IRESL =', I5");
    io::write_line(lout, " ****ERROR*****");
    io::write(lout, f, io::Items{step});
    io::write_line(lout, " IRESL MUST DEFINE A PREVIOUSLY SAVED SOLUTION");
    io::write_line(lout, " EXECUTION TERMINATED");
    // Has to come before console_stop, which does not return.
    BUFFILES(1);
    console_stop("STOP in FILCON - IRESL not defined", 7604);
}

void read_rs(int32_t npass) {
    // 0 is no valid step number, so a pass that the card leaves at 0 while its ISAV is 0 ends in
    // the IRESL error.
    for (int32_t k = 1; k <= npass; ++k) BLKSAV.IRESL(k) = 0;
    read_switches(BLKSAV.IRESL, npass);
    write_iresl(npass);
    next_card();
}

}  // namespace

void FILCON() {
    Blk1& b = BLK1;
    Blksav& s = BLKSAV;
    // Only the first call points LIN at the control file. Later calls must leave it alone, since
    // an "END" card may have moved it to IBC.
    if (!KEPT.filcon_called) {
        b.LIN = b.ICTL;
        KEPT.filcon_called = true;
    }
    const int32_t npass = BLKCON.NPASS;
    // The switch arrays have MQL elements and the loops below run to npass, so this test must
    // precede them.
    if (npass > int32_t(MQL)) range_stop({"FILCON", "PASS LINE"}, "NUMBER OF SOLUTION PASSES", npass);

    next_card();
    if (card_is("END")) {
        b.LIN = b.IBC;
        if (b.IBC == 0) console_stop("STOP in FILCON - NO ALTERNATE INPUT FILE SPECIFIED", 7603);
        // The alternate file is read from its start. If LIN was already IBC, its "END" card
        // therefore starts the same file again.
        io::rewind(b.IBC);
        next_card();
        if (card_is("END")) console_stop("STOP in FILCON - ERROR NO DATA IN ALTERNATE FILED", 7602);
    }
    if (!card_is("DT")) {
        static const io::Format f("' ERROR -- EXPECTED A DT LINE READ ', A2");
        io::write(b.LOUT, f, io::Items{std::string_view(BLKCHR.CARDID).substr(0, 2)});
        console_stop("STOP in FILCON - EXPECTED A DT LINE READ", 7601);
    }
    float hours = 0.0f;
    static const io::Format fdt("F8.0");
    io::read_text(BLKCHR.CARDBUF, fdt, io::Targets{&hours});
    // A step back in time is never meaningful (0 is a steady step).
    if (hours < 0.0f) {
        char text[64];
        std::snprintf(text, sizeof text, "DT CARD: NEGATIVE TIME STEP: %.7G", double(hours));
        input_error("FILCON", text);
    }
    // The step in seconds and the clock after the step must be numbers.
    require_finite(hours * 3600.0f, 1);
    require_finite(b.THOURS + hours, 1);
    // Day 1 adds no hours: DAYOFY = 32 with TET + hours = 6 gives 31 * 24 + 6 = 750.
    require_finite((BLKTIM.DAYOFY - 1.0f) * 24.0f + (b.TET + hours), 1);
    static const io::Format ldt("5X, 'DELTA T              ', F10.3, /, 5X, 'FRONT CONTROL SWITCH      ', I5");
    io::write(b.LOUT, ldt, io::Items{hours});

    // Optional SV card, then optional RS card; without RS the ISAV and IRESL lines are listed
    // (the ISAV line a second time after an SV card).
    next_card();
    // With -1 no pass re-uses a factorisation unless an SV card says so.
    for (int32_t k = 1; k <= npass; ++k) s.ISAV(k) = -1;
    if (card_is("SV")) {
        read_switches(s.ISAV, npass);
        write_isav(npass);
        next_card();
    }
    if (card_is("RS")) {
        read_rs(npass);
    } else {
        for (int32_t k = 1; k <= npass; ++k) s.IRESL(k) = 0;
        write_isav(npass);
        write_iresl(npass);
    }

    for (int32_t k = 1; k <= npass; ++k) {
        if (s.ISAV(k) > 0) {
            s.ISVCLR(k) = 0;
        } else if (s.ISAV(k) < 0) {
            s.ISVCLR(k) = 1;
        } else {
            s.ISVCLR(k) = 0;
            const int32_t step = s.IRESL(k);
            // The range test also guards the index of DTSAV below.
            if (step < 1 || step > int32_t(MSAVST)) iresl_not_defined(step);
            // An exact comparison, in hours as read from the card: a solution saved with 0.5
            // cannot serve a step of 0.25.
            if (hours != s.DTSAV(step)) {
                const std::string_view msg = "Error stop - Inconsistent DELT, delta,delt";
                io::write_free(b.LOUT, io::Items{msg});
                console_stop(msg, 7605);
            }
            static const io::Format f(
                "' RESOLUTION USING SOLUTION NUMBER ', I5, /, '                  DELTA T = ', F10.3");
            io::write(b.LOUT, f, io::Items{step, hours});
        }
        // Only the size is kept, 3 for both 3 and -3; ISVCLR has recorded the negative sign.
        s.ISAVA(k) = std::abs(s.ISAV(k));
    }
    b.DELT = hours * 3600.0f;
}

void check_reuse(int32_t nps) {
    const int32_t step = BLKSAV.IRESL(nps);
    // Either source is enough: a mark in ISVSTP or a factor the solver still holds. The range is
    // tested first because step indexes ISVSTP.
    if (step >= 1 && step <= int32_t(MSAVST) && BLKSAV.ISVSTP(step) > 0) return;
    if (factor_is_usable(nps, step)) return;
    iresl_not_defined(step);
}

}  // namespace model
