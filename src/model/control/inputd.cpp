#include "model/control/inputd.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blkccl.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksol.hpp"
#include "model/common/blktim.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/param.hpp"
#include "model/control/bcs.hpp"
#include "model/control/boundary_table.hpp"
#include "model/control/getqload.hpp"
#include "model/control/setbcn.hpp"
#include "model/control/update_pelo_torveq.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/mesh/load.hpp"

namespace model {

namespace {

// Load-file card kinds of GETQLOAD.
constexpr int32_t KIND_BNQ = 0, KIND_BCQ = 1, KIND_NLQ = 2, KIND_DLQ = 3;

void next_card() { GETCARD(BLK1.LIN, BLKCHR.CARDID, BLKCHR.CARDBUF); }

void read_fields(const io::Format& f, const io::Targets& t) { io::read_text(BLKCHR.CARDBUF, f, t); }

// A card naming a node the mesh does not have would act on no node: the run ends, naming it.
void check_node(std::string_view card, int32_t n) { verify_index({"INPUTD", card}, "NODE NUMBER", n, 1, BLK1.NP); }

void check_element(std::string_view card, int32_t e) { verify_index({"INPUTD", card}, "ELEMENT NUMBER", e, 1, MEL); }

// Card values of the load or boundary card being read (constituent 1..20; the flow apart).
struct CardValues {
    float c[MQL + 1] = {};
    float& operator()(int32_t k) { return c[k]; }
};

// Reads values of constituents first..last from the card's data with f (no leading node field).
void read_values(const io::Format& f, CardValues& c, int32_t first, int32_t last) {
    io::Targets t;
    for (int32_t k = first; k <= last; ++k) t << c(k);
    read_fields(f, t);
}

// The continuation card `id` must be the card just read; any other card ends the run: the
// listing and the console receive their lines (none when nullptr), then a stop with `code`, or
// a plain stop after an error when code is 0.
void expect_continuation(std::string_view id, const char* listing, const char* console, int code) {
    if (card_is(id)) return;
    if (listing != nullptr) io::write_free(BLK1.LOUT, io::Items{listing});
    // A stop without a console line of its own still names the routine there.
    io::write_free(io::CONSOLE_OUT, io::Items{console != nullptr ? console : "STOP in INPUTD"});
    if (code == 0) io::stop_plain_error();
    io::stop_code(code);
}

// The continuation card `id` that must follow the card just read: its values first..last go to
// c (format f), then the next card is read; any other card stops as expect_continuation says.
void continuation(std::string_view id, const io::Format& f, CardValues& c, int32_t first, int32_t last,
                  const char* listing, const char* console, int code) {
    expect_continuation(id, listing, console, code);
    read_values(f, c, first, last);
    next_card();
}

// The same with the values in data fields 2..9 of the continuation card.
void continuation(std::string_view id, CardValues& c, int32_t first, int32_t last, const char* listing,
                  const char* console, int code) {
    expect_continuation(id, listing, console, code);
    read_continuation(&c(first), last - first + 1);
    next_card();
}

// ---- listing of the boundary tables ----

// Value lines of the held nodes below surface node n.
void list_column(int32_t n, int32_t first, int32_t last) {
    if (BLKNOD.NBELOW(n) == 0) return;
    for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) {
        if (BLKNOD.NFIX(j) == 1) list_boundary_values(j, first, last);
    }
}

// Constituent ranges of the boundary tables: 1..8, then 9..NQAL when there are more.
template <class Rows>
void list_tables(bool labels_written, Rows rows) {
    const int32_t nqal = BLK1.NQAL;
    const int32_t top = std::min<int32_t>(nqal, 8);
    if (!labels_written) list_boundary_labels(1, top);
    rows(1, top);
    if (nqal > 8) {
        list_boundary_labels(9, nqal);
        rows(9, nqal);
    }
}

// ---- node and line boundary cards ----

void node_cards() {
    static const io::Format bn("I8, 8F8.0");
    static const io::Format bnq("I8");
    const int32_t nqal = BLK1.NQAL;

    while (card_is("BN ")) {
        int32_t signed_node = 0;
        CardValues c;
        read_fields(bn, io::Targets{&signed_node}.add(&c(1), 8));
        const int32_t n = std::abs(signed_node);
        check_node("BN CARD", n);
        // A "BN" card gives constituents 1-8 whatever NQAL is.
        for (int32_t k = 1; k <= 8; ++k) BLKEST.BCV(n, k) = c(k);
        next_card();
        BLKNOD.IFIXBC(n) = signed_node < 0 ? -1 : 1;
        BLKBED.BCFLAG(n) = 1;
        if (nqal > 8) {
            continuation("BN ", c, 9, nqal, "ERROR -- EXPECTING BN LINE   READ ", nullptr, 0);
            for (int32_t k = 9; k <= nqal; ++k) BLKEST.BCV(n, k) = c(k);
        }
    }
    while (card_is("BNQ")) {
        int32_t signed_node = 0;
        read_fields(bnq, io::Targets{&signed_node});
        const int32_t n = std::abs(signed_node);
        check_node("BNQ CARD", n);
        next_card();
        float values[MQL + 1] = {};
        GETQLOAD(n, values, BLKTIM.IYR, BLKTIM.DAYOFY, BLK1.TET, KIND_BNQ, nqal, BLK1.THOURS);
        // The node's magnitude is taken; IFIXBC keeps what an earlier card set.
        BLKBED.BCFLAG(n) = 1;
        for (int32_t k = 1; k <= nqal; ++k) BLKEST.BCV(n, k) = values[k - 1];
    }

    static const io::Format head("/, /, ' BOUNDARY CONDITIONS SPECIFIED FOR THE FOLLOWING NODES', /");
    io::write(BLK1.LOUT, head);
    list_boundary_labels(1, std::min<int32_t>(nqal, 8));

    // Every node that has had boundary values in this run is applied again with its latest values.
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        if (BLKBED.BCFLAG(n) == 1) SETBCN(n);
    }

    list_tables(true, [](int32_t first, int32_t last) {
        for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
            if (BLKNOD.NFIX(n) != 1) continue;
            list_boundary_values(n, first, last);
            list_column(n, first, last);
        }
    });
}

void line_cards() {
    static const io::Format bc("I8, 8F8.0");
    static const io::Format bcq("I8");
    static const io::Format head(
        "/, /, ' BOUNDARY CONDITION SPECIFIED FOR LINE', I6, 3X, 'WITH THE FOLLOWING NODES', /, /, (5X, 10I7)");
    const int32_t nqal = BLK1.NQAL;

    while (card_is("BC")) {
        int32_t signed_line = 0;
        CardValues c;
        if (card_is("BCQ")) {
            read_fields(bcq, io::Targets{&signed_line});
            next_card();
            float values[MQL + 1] = {};
            GETQLOAD(std::abs(signed_line), values, BLKTIM.IYR, BLKTIM.DAYOFY, BLK1.TET, KIND_BCQ, nqal, BLK1.THOURS);
            for (int32_t k = 1; k <= nqal; ++k) c(k) = values[k - 1];
        } else {
            read_fields(bc, io::Targets{&signed_line}.add(&c(1), 8));
            next_card();
            if (nqal > 8) {
                continuation("BC", c, 9, nqal, "ERROR -- EXPECTING BC LINE", "STOP in INPUTD - EXPECTING BC LINE",
                             7971);
            }
        }
        const int32_t l = std::abs(signed_line);
        verify_index({"INPUTD", "BC CARD"}, "LINE NUMBER", l, 1, std::min<int32_t>(BLK1.NCL, int32_t(MCCL)));
        const int32_t count = std::min<int32_t>(BLKCCL.LMT(l), int32_t(MCCLN));
        // A position of 0 names no node: a side of the line without a mid-side node.
        for (int32_t j = 1; j <= count; ++j)
            if (BLKCCL.LINE(l, j) != 0)
                verify_index({"INPUTD", "BC CARD"}, "NODE OF THE LINE", BLKCCL.LINE(l, j), 1, MNP);

        for (int32_t j = 1; j <= count; ++j) {
            const int32_t node = BLKCCL.LINE(l, j);
            if (node == 0) continue;
            BLKNOD.NFIX(node) = 1;
            BLKBED.BCFLAG(node) = 1;
            BLKNOD.IFIXBC(node) = signed_line < 0 ? -1 : 1;
            for (int32_t k = 1; k <= nqal; ++k) BLKEST.BCV(node, k) = c(k);
            SETBCN(node);
        }

        io::Items nodes{l};
        for (int32_t j = 1; j <= count; ++j) nodes << BLKCCL.LINE(l, j);
        io::write(BLK1.LOUT, head, nodes);
        list_tables(false, [l, count](int32_t first, int32_t last) {
            for (int32_t j = 1; j <= count; ++j) {
                const int32_t node = BLKCCL.LINE(l, j);
                if (node == 0 || BLKBED.BCFLAG(node) != 1) continue;
                list_boundary_values(node, first, last);
                list_column(node, first, last);
            }
        });
    }
}

void clear_loads() {
    const int32_t nqal = BLK1.NQAL;
    for (int32_t k = 1; k <= nqal; ++k) {
        for (int32_t eq = 1; eq <= BLK1.NP; ++eq) BLKSOL.R1(eq, k) = 0.0f;
        for (int32_t e = 1; e <= BLK1.NE; ++e) {
            BLKLOD.ELLOAD(e, k) = 0.0f;
            BLKLOD.EVOL(e, k) = 0.0f;
        }
    }
    for (int32_t e = 1; e <= BLK1.NE; ++e) BLKLOD.EINFL(e) = 0.0f;
}

// ---- load cards ----

void load_header() {
    static const io::Format head("/, /, 10X, 'ELEMENT LOADS FOR THIS TIME STEP', /, /");
    io::write(BLK1.LOUT, head);
}

void list_load(int32_t number, float q, CardValues& c) {
    static const io::Format row("I10, 16F10.2");
    io::Items it{number, q};
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) it << c(k);
    io::write(BLK1.LOUT, row, it);
}

void node_load(bool first_card) {
    static const io::Format nl("I8, F8.0, 7F8.0");
    static const io::Format nll("9F8.0");
    static const io::Format nlq("I8");
    const int32_t nqal = BLK1.NQAL;
    int32_t j = 0;
    float q = 0.0f;
    CardValues c;
    if (card_is("NLQ")) {
        read_fields(nlq, io::Targets{&j});
        check_node("NLQ CARD", std::abs(j));
        next_card();
        float values[MQL + 2] = {};
        GETQLOAD(std::abs(j), values, BLKTIM.IYR, BLKTIM.DAYOFY, BLK1.TET, KIND_NLQ, nqal, BLK1.THOURS);
        q = values[0];
        for (int32_t k = 1; k <= nqal; ++k) c(k) = values[k];
    } else {
        read_fields(nl, io::Targets{&j, &q}.add(&c(1), 7));
        check_node("NL CARD", std::abs(j));
        next_card();
        if (nqal > 7) {
            continuation("NLL", nll, c, 8, nqal, "ERROR -- EPECTING LINE NLL", "STOP in INPUTD - EXPECTING NLL LINE",
                         7972);
        }
    }
    if (first_card) load_header();
    list_load(j, q, c);

    // The flow serves only the listing; the load goes to the node's equation (row 0 when none).
    const int32_t n = std::abs(j);
    const int32_t eq = BLKNOD.NBC(n);
    for (int32_t k = 1; k <= nqal; ++k) {
        if (BLKTIM.INOTR != 0) {
            BLKSOL.R1(eq, k) += c(k);
        } else if (BLK1.NDP > 0) {
            BLKSOL.R1(eq, k) += c(k) * BLKNOD.DEP(n);
        } else {
            BLKSOL.R1(eq, k) += c(k) * (BLK1.ELEV - BLKNOD.AO(n));
        }
    }
}

void element_load(bool first_card) {
    static const io::Format dl("3I8, F8.0, 5F8.0");
    static const io::Format dll("9F8.0");
    static const io::Format dlq("3I8");
    const int32_t nqal = BLK1.NQAL;
    int32_t iel = 0, layer = 0, nest = 0;
    float q = 0.0f;
    CardValues c;
    if (card_is("DLQ")) {
        read_fields(dlq, io::Targets{&iel, &layer, &nest});
        check_element("DLQ CARD", iel);
        next_card();
        float values[MQL + 2] = {};
        GETQLOAD(iel, values, BLKTIM.IYR, BLKTIM.DAYOFY, BLK1.TET, KIND_DLQ, nqal, BLK1.THOURS);
        q = values[0];
        for (int32_t k = 1; k <= nqal; ++k) c(k) = values[k];
    } else {
        read_fields(dl, io::Targets{&iel, &layer, &nest, &q}.add(&c(1), 5));
        check_element("DL CARD", iel);
        next_card();
        if (nqal > 5) {
            continuation("DLL", dll, c, 6, nqal, "ERROR -- EPECTING LINE DLL", "STOP in INPUTD - EXPECTING DLL LINE",
                         7974);
        }
    }

    // The target element: the surface element itself, or its member in the given layer.
    int32_t jel = iel;
    if (layer > 1) {
        if (layer > BLKLOD.NLAYR(iel)) {
            static const io::Format msg("/, /, A, /, A, I3, A, I5, /, A, I3");
            io::write(io::CONSOLE_OUT, msg,
                      io::Items{" IELAYR > No. of Subsurface layers for element ", " IELAYR = ", layer,
                                "   IEL = ", iel, " No. of Layers for Surface Element = ", BLKLOD.NLAYR(iel)});
            io::stop_text_error("inputd : Abnormal Termination");
        }
        if (iel > BLK1.NESURF) {
            static const io::Format text("A");
            static const io::Format which("I5, A");
            io::write(io::CONSOLE_OUT, text, io::Items{" Error Reading Element Inflow "});
            io::write(io::CONSOLE_OUT, which, io::Items{iel, " Not a Surface Element "});
            io::write_free(io::CONSOLE_OUT, io::Items{"STOP in INPUTD"});
            io::stop_code(7975);
        }
        jel = BLKLOD.LAYREF(iel) + layer - 1;
        verify_index({"INPUTD", "DL CARD"}, "LAYER ELEMENT NUMBER", jel, 1, MEL);
    }

    if (first_card) load_header();
    list_load(jel, q, c);
    if (q < 0.0f) {
        static const io::Format text("A");
        io::write(BLK1.LOUT, text, io::Items{" Inflow is negative, load will be set to zero "});
        q = 0.0f;
    }

    if (BLKNOD.IMAT(jel) <= 0 || BLKLOD.AREA2(jel) < 1.0e-4f || BLKNOD.NCORN(jel) < 3) {
        static const io::Format first("/, /, A");
        static const io::Format text("A");
        static const io::Format which("A, I5");
        io::write(io::CONSOLE_OUT, first, io::Items{" *** Error Reading Element Inflow ***"});
        io::write(io::CONSOLE_OUT, text, io::Items{" The inflow Element is not active in the Network "});
        io::write(io::CONSOLE_OUT, which, io::Items{" Element No. = ", jel});
        io::write_free(io::CONSOLE_OUT, io::Items{"STOP in INPUTD "});
        io::stop_code(7976);
    }

    // NEST 0: C is a mass load of the whole element; 1: Q is an inflow per unit volume and C its
    // concentrations; 2: Q is the element's total inflow; -1 and -2: the loads without the water.
    const float v = BLKLOD.AREA2(jel);
    for (int32_t k = 1; k <= nqal; ++k) {
        if (std::fabs(q) < 1.0e-5f && nest != 0) {
            io::write_free(io::CONSOLE_OUT, io::Items{"   QSS = 0 in INPUTD, Elem =", jel});
        }
        switch (nest) {
            case 0: break;
            case 1:
            case -1: c(k) = c(k) * (q * v); break;
            case 2:
            case -2: c(k) = q * c(k); break;
            default:
                io::write_free(io::CONSOLE_OUT,
                               io::Items{"STOP in INPUTD - NEST in Element loading not correctly defined"});
                io::stop_code(7977);
        }
        BLKLOD.ELLOAD(jel, k) += c(k) / v;
    }
    if (nest == 1) BLKLOD.EINFL(jel) += q;
    if (nest == 2) BLKLOD.EINFL(jel) += q / v;
}

// Selector and values of an "AL"/"ALQ" or "VL"/"VLQ" card, with the continuation that the "Q"
// form needs for constituents 9 and up (missing: the messages and stop given). Constituents 9
// and up of the plain form have no field and load nothing.
void area_or_volume_card(std::string_view q_id, std::string_view more_id, int32_t& m, CardValues& c,
                         const char* listing, const char* console, int code) {
    static const io::Format card("I8, 8F8.0");
    static const io::Format more("9F8.0");
    const bool q_form = card_is(q_id);
    read_fields(card, io::Targets{&m}.add(&c(1), 8));
    next_card();
    if (q_form && BLK1.NQAL > 8) continuation(more_id, more, c, 9, BLK1.NQAL, listing, console, code);
}

void area_load() {
    int32_t m = 0;
    CardValues c;
    area_or_volume_card("ALQ", "ALL", m, c, "ERROR -- EXPECTING LINE ALL", "STOP in INPUTD - EXPECTING LINE ALL", 7977);
    if (m == 0 || m < -1) return;
    static const io::Format width_line("2I5, F10.1");
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        if (m > 0 && BLKNOD.IMAT(e) % 100 != m) continue;
        const int32_t type = BLKNOD.NETYP(e);
        if (type == 16 || type == 17) {
            for (int32_t k = 1; k <= BLK1.NQAL; ++k) BLKLOD.ELLOAD(e, k) += c(k);
        } else if (type == 6 || type == 8) {
            // One-dimensional element: the load per unit area times the top width.
            const float w = BLKNOD.AREA(e) > 0.0f ? BLKLOD.EVOL(e, 0) / BLKNOD.AREA(e) : 1.0f;
            for (int32_t k = 1; k <= BLK1.NQAL; ++k) BLKLOD.ELLOAD(e, k) += c(k) * w;
            if (m > 0) {
                if (w < 2.0f) io::write_free(io::CONSOLE_OUT, io::Items{" J, topwidth < 2 ", e, w});
                io::write(WIDTH_CHANNEL, width_line, io::Items{e, BLKNOD.IMAT(e), w});
            }
        }
    }
}

void volume_load() {
    int32_t m = 0;
    CardValues c;
    area_or_volume_card("VLQ", "VLL", m, c, nullptr, nullptr, 0);
    if (m == 0 || m < -1) return;
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        const int32_t type = BLKNOD.NETYP(e);
        const bool two_d = type == 16 || type == 17;
        const bool chosen = m == -1 ? two_d : (BLKNOD.IMAT(e) % 100 == m && (two_d || type == 6 || type == 8));
        if (!chosen) continue;
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) BLKLOD.EVOL(e, k) += c(k);
    }
}

void evaporation() {
    static const io::Format card("I8, F8.0");
    static const io::Format all("A");
    static const io::Format type("A, I4");
    static const io::Format rate("10X, A, F8.2, A, F8.1, A");
    int32_t m = 0;
    float e_rate = 0.0f;
    read_fields(card, io::Targets{&m, &e_rate});
    next_card();
    for (int32_t e = 1; e <= BLK1.NESURF; ++e) {
        if (m == 0 || BLKNOD.IMAT(e) % 100 == m) BLKLOD.EVAPR(e) = e_rate;
    }
    if (m == 0) {
        io::write(BLK1.LOUT, all, io::Items{"Evaporation applied to all elements"});
    } else {
        io::write(BLK1.LOUT, type, io::Items{"Evaporation applied elem type = ", m});
    }
    // The rate in inches and millimetres per month of 30.5 days.
    const float mm_month = e_rate * 2.6352e9f;
    io::write(BLK1.LOUT, rate,
              io::Items{e_rate < 1.0e-4f ? "Evaportation = " : "Rainfall     = ", mm_month / 25.4f, " in/month    ",
                        mm_month, " mm/month"});
}

void load_cards() {
    int count = 0;  // load cards read in this step
    for (;; ++count) {
        const bool first_card = count == 0;
        if (card_is("NL")) {
            node_load(first_card);
        } else if (card_is("DL")) {
            element_load(first_card);
        } else if (card_is("AL")) {
            area_load();
        } else if (card_is("VL")) {
            volume_load();
        } else if (card_is("EVAP")) {
            evaporation();
        } else {
            break;
        }
    }
}

}  // namespace

void INPUTD() {
    static const io::Format update("/, /, 10X, '*** BOUNDARY CONDITION UPDATE AT TIME =', F10.2, ' HOURS'");
    io::write(BLK1.LOUT, update, io::Items{BLK1.TET});

    if (card_is("BN ") || card_is("BNQ")) node_cards();
    line_cards();

    BCS();
    LOAD();

    clear_loads();
    load_cards();

    if (!card_is("ENDSTEP")) {
        io::write_free(BLK1.LOUT, io::Items{"ERROR IN TIME STEP DATA NOT AT ENDSTEP"});
        io::write_free(io::CONSOLE_OUT, io::Items{"STOP in INPUTD - EXPECTING LINE ENDSTEP"});
        io::stop_code(7978);
    }
    if (BLKTIM.IPELO > 0) UPDATE_PELO_TORVEQ();
}

}  // namespace model
