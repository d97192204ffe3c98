#include "model/control/getinit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/fill_changed.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/reset.hpp"
#include "model/common/threads.hpp"
#include "model/control/getvel.hpp"
#include "model/input/cardfields.hpp"
#include "model/input/getcard.hpp"
#include "model/processes/bed.hpp"
#include "model/processes/sprop.hpp"

namespace model {

namespace {

/// Reads the current card as I8, 8F8.0: the node field into [out] N, then `count` values into
/// [out] v[0..count-1] (more than eight run past the card and end the run).
void read_values(int32_t& N, float* v, int32_t count) {
    static const io::Format f("I8, 8F8.0");
    io::Targets t{&N};
    for (int32_t i = 0; i < count; ++i) t << v[i];
    io::read_text(BLKCHR.CARDBUF, f, t);
}

[[noreturn]] void card_error(std::string_view listing, std::string_view console, int code) {
    io::write_free(BLK1.LOUT, io::Items{listing});
    io::write_free(io::CONSOLE_OUT, io::Items{console});
    io::stop_code(code);
}

/// Reads the next card through the card reader: echoed, comments skipped.
void read_through_reader() { GETCARD(BLK1.LIN, BLKCHR.CARDID, BLKCHR.CARDBUF); }

/// The continuation card a group needs when NQAL > 8, and the stop when it is missing.
struct Continuation {
    std::string_view id;
    std::string_view listing;
    std::string_view console;
    int code;
};

/// Reads the current card's node field into [out] N and its values into [out] v(1..8), then the
/// next card by `next`; when NQAL > 8 that card must begin `cont.id` and holds v(9..NQAL) (and N
/// again), and the card after it is read the same way.
void read_group(int32_t& N, float* v, void (*next)(), const Continuation& cont) {
    const int32_t nqal = BLK1.NQAL;
    read_values(N, v, VALUES_PER_CARD);
    next();
    if (nqal > VALUES_PER_CARD) {
        if (!card_is(cont.id)) card_error(cont.listing, cont.console, cont.code);
        read_values(N, v + VALUES_PER_CARD, nqal - VALUES_PER_CARD);
        next();
    }
}

using NodeTable = decltype(BLKNOD.CONC);

constexpr InputSite RESTART_FILE{"GETINIT", "RESTART FILE"};

// Nodes per piece of the node loops on the worker threads; each loop writes the tables of its
// own nodes only.
constexpr int32_t NODES_PER_PIECE = 2048;

void check_node(std::string_view card, int32_t n) { verify_index({"GETINIT", card}, "NODE NUMBER", n, 1, BLK1.NP); }

// ---------------------------------------------------------------------------------------------
// Restart file.

int32_t read_i4(int32_t ch) {
    const std::vector<uint8_t> b = io::read_raw(ch, 4);
    return io::ByteReader(b).i4();
}

/// Reads the CONC/VDOT pairs of nodes 1..np, constituents 1..nq (and, in the sand layout, each
/// node's SEDIS and SEDR after its pairs) from the raw stream.
void read_pairs(int32_t ch, int32_t np, int32_t nq, bool sand) {
    Blknod& d = BLKNOD;
    const std::size_t per_node = std::size_t(nq) * 8 + (sand ? 8 : 0);
    for (int32_t n = 1; n <= np; ++n) {
        const std::vector<uint8_t> b = io::read_raw(ch, per_node);
        io::ByteReader r(b);
        for (int32_t k = 1; k <= nq; ++k) {
            d.CONC(k, n) = r.r4();
            d.VDOT(k, n) = r.r4();
        }
        if (sand) {
            BLKSND.SEDIS(n) = r.r4();
            BLKSND.SEDR(n) = r.r4();
        }
    }
}

/// The bed pairs of the default layout. A file that ends before them starts the bed set from
/// the water-column values; a file that ends inside them keeps what was read.
void read_bed_pairs(int32_t ch, int32_t np, int32_t nq) {
    Blknod& d = BLKNOD;
    std::vector<uint8_t> b;
    bool first = true;
    for (int32_t n = 1; n <= np; ++n)
        for (int32_t k = 1; k <= nq; ++k) {
            if (!io::try_read_raw(ch, 8, b)) {
                if (first) {
                    for (int32_t m = 1; m <= np; ++m)
                        for (int32_t j = 1; j <= nq; ++j) {
                            d.CONB(j, m) = d.CONC(j, m);
                            d.VDOTB(j, m) = 0.0f;
                        }
                }
                return;
            }
            first = false;
            io::ByteReader r(b);
            d.CONB(k, n) = r.r4();
            d.VDOTB(k, n) = r.r4();
        }
}

/// The deposited layers and the initial bed layers of the sediment layout.
void read_sediment_bed(int32_t ch, int32_t np) {
    Blksed& s = BLKSED;
    for (int32_t n = 1; n <= np; ++n) {
        const int32_t nl = read_i4(ch);
        verify_index(RESTART_FILE, "BED LAYER COUNT", nl, 0, MBLAY);
        s.NLAYN(n) = nl;
        const std::vector<uint8_t> b = io::read_raw(ch, std::size_t(nl) * 8);
        io::ByteReader r(b);
        for (int32_t j = 1; j <= nl; ++j) {
            s.THKLAY(n, j) = r.r4();
            const float upper = r.r4();
            if (j + 7 <= int32_t(MBLAY)) s.THKLAY(n, j + 7) = upper;  // nothing is held past the table
        }
    }
    for (int32_t n = 1; n <= np; ++n) {
        const int32_t nl = read_i4(ch);
        verify_index(RESTART_FILE, "INITIAL BED LAYER COUNT", nl, 0, MIBLAY);
        s.BLTAU(n, 0) = float(nl);
        const std::vector<uint8_t> b = io::read_raw(ch, std::size_t(nl) * 16);
        io::ByteReader r(b);
        for (int32_t l = 1; l <= nl; ++l) {
            s.BLTHK(n, l) = r.r4();
            s.BLDEN(n, l) = r.r4();
            s.BLTAU(n, l) = r.r4();
            s.BLERO(n, l) = r.r4();
        }
    }
}

/// Spreads the values of each surface node down its column when the restart file was written
/// on a mesh without the generated layer nodes.
void spread_columns() {
    Blknod& d = BLKNOD;
    const int32_t nqal = BLK1.NQAL;
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        if (d.NDEP(n) <= 1) continue;
        const int32_t dist = d.NDIST(n);
        verify_index({"GETINIT", "IN CARD"}, "DISTRIBUTION NUMBER", dist, 1, MMAT);
        for (int32_t k = 1; k <= nqal; ++k) {
            const float a = d.DSTMIN(dist, k);
            const float p = d.DSTPOW(dist, k);
            const float F = 6.0f / (1.0f + a + 4.0f * (a + (1.0f - a) * std::pow(0.5f, p)));
            for (int32_t m = d.NBELOW(n) + 1; m <= d.NBELOW(n) + d.NDEP(n) - 1; ++m) {
                const float z = float(BLKXYZ.ZNODE(m));
                const float f = F * (a + (1.0f - a) * std::pow(z, p));
                d.CONC(k, m) = d.CONC(k, n) * f;
                d.VOLD(k, m) = d.CONC(k, m);
                d.VDOT(k, m) = d.VDOT(k, n) * f;
                d.VDOTO(k, m) = d.VDOT(k, m);
            }
        }
    }
}

// A restart file of more nodes than the mesh has, or of more constituents than the run can
// carry, was written for another model: its values would land on the wrong nodes and
// constituents. (A file of fewer nodes comes from the mesh before its layers were generated.)
// The run carries its own constituents and the temperature and salinity that the velocity
// input appends where the constituent file has none.
void check_restart_counts(int32_t np_file, int32_t nq) {
    const int32_t np = BLK1.NP;
    if (np_file > np)
        input_error("GETINIT",
                    "RESTART FILE HOLDS " + std::to_string(np_file) + " NODES, THE MESH " + std::to_string(np));
    const int32_t most = BLK1.NQAL + (BLKCON.ITEMP == 0 ? 1 : 0) + (BLKCON.ISALIN == 0 ? 1 : 0);
    if (nq > most)
        input_error("GETINIT", "RESTART FILE HOLDS " + std::to_string(nq) + " CONSTITUENTS, THE RUN AT MOST " +
                                   std::to_string(most));
}

void from_restart() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    Blktim& tm = BLKTIM;
    const int32_t ch = b.IIC;
    const bool sand = BLKCON.ISAND > 0;
    const bool sediment = !sand && BLKCON.ISSED > 0;

    io::rewind(ch);
    const std::vector<uint8_t> head_bytes = io::read_raw(ch, 12);
    io::ByteReader head(head_bytes);
    float TTET = head.r4();
    const int32_t np_file = head.i4();
    const int32_t nq_file = head.i4();
    verify_index(RESTART_FILE, "NODE COUNT", np_file, 0, MNP);
    // The sand layout counts the sand-bed pair of each node as one more constituent.
    const int32_t nq = sand ? nq_file - 1 : nq_file;
    if (nq < 0 || nq > int32_t(MQL)) range_stop(RESTART_FILE, "CONSTITUENT COUNT", nq_file);
    check_restart_counts(np_file, nq);
    b.ICWORK = np_file;
    read_pairs(ch, np_file, nq, sand);
    if (sediment) read_sediment_bed(ch, np_file);
    else if (!sand) read_bed_pairs(ch, np_file, nq);

    if (b.IOVF == 1) TTET = (tm.DAYOFY - 1.0f) * 24.0f + b.TET;
    // The clock counts whole days in a 4-byte integer: a time that is no number or beyond
    // that count cannot be converted to it.
    const float days = (TTET + 0.01f) / 24.0f;
    if (!(std::fabs(days) < 2147483520.0f)) range_stop(RESTART_FILE, "TIME", TTET);
    const int32_t day = int32_t(days);
    b.TET = TTET - 24.0f * float(day);
    tm.DAYOFY = float(day + 1);
    tm.HOUR = b.TET;
    tm.TSTART = b.TET;

    io::write_free(ECHO_CHANNEL, io::Items{std::string_view("input ttet"), TTET, day});
    io::write_line(b.LOUT, "Initial time from restart file");
    io::write_line(b.LOUT, "      YEAR       DAY      HOUR");
    static const io::Format f("I10, 2F10.0");
    io::write(b.LOUT, f, io::Items{tm.IYR, tm.DAYOFY, b.TET});
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("tet,dayofy,ttet"), b.TET, tm.DAYOFY, TTET});

    if (sand)
        for (int32_t n = 1; n <= b.NP; ++n) BLKSND.BEDEL(n) = BLKSND.SEDR(n) + d.AO(n);

    for (int32_t n = 1; n <= b.NP; ++n)
        for (int32_t k = 1; k <= b.NQAL; ++k) {
            d.VOLD(k, n) = d.CONC(k, n);
            d.VDOTO(k, n) = d.VDOT(k, n);
        }

    read_card_directly();
    if (np_file < b.NP) spread_columns();
}

// ---------------------------------------------------------------------------------------------
// Initial-condition cards.

void node_by_node() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    const int32_t nqal = b.NQAL;
    // Nodes that no card names start from zero in every model call.
    run_in_pieces(1, int32_t(MNP), NODES_PER_PIECE, [&](int32_t first, int32_t last) {
        const std::size_t count = MQL * std::size_t(last - first + 1);
        for (NodeTable* t : {&d.CONC, &d.VOLD, &d.VDOT, &d.VDOTO, &d.CONB, &d.VOLDB, &d.VDOTB, &d.VDOTOB})
            fill_changed(t->column(first), count, 0.0f);
    });
    for (int32_t n = 1; n <= b.NP; ++n) {
        BLKSND.SEDIS(n) = 0.0f;
        BLKSND.BEDEL(n) = d.AO(n);
    }

    float V[MQL] = {};
    int32_t N = 0;
    read_card_directly();
    while (card_is("IC")) {
        read_values(N, V, VALUES_PER_CARD);
        if (nqal > VALUES_PER_CARD) {
            read_card_directly();
            if (!card_is("IC ")) {
                io::write_free(b.LOUT, io::Items{std::string_view("ERROR -- EXPECTED IC CARD")});
                io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("ERROR -- EXPECTED IC CARD")});
                io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in GETINIT")});
                io::stop_text_error("");
            }
            read_values(N, V + VALUES_PER_CARD, nqal - VALUES_PER_CARD);
        }
        const int32_t node = std::abs(N);
        check_node("IC CARD", node);
        for (int32_t k = 1; k <= nqal; ++k) {
            d.CONC(k, node) = V[k - 1];
            d.VOLD(k, node) = V[k - 1];
            d.VDOT(k, node) = 0.0f;
            d.VDOTO(k, node) = 0.0f;
        }
        read_card_directly();
    }
    if (BLKCON.ISAND > 0) {
        static const io::Format f("I8, F8.0");
        while (card_is("IS")) {
            float S = 0.0f;
            io::read_text(BLKCHR.CARDBUF, f, io::Targets{&N, &S});
            check_node("IS CARD", N);
            BLKSND.SEDIS(N) = S;
            BLKSND.BEDEL(N) = S + d.AO(N);
            read_card_directly();
        }
    }
}

// Slots 1..Q of the nodes first..last: a and b := v, c and e := w. A fixed count per table
// entry makes each node's stores a few plain moves; a node's slots that hold the values already
// (the bed tables and the rates after an earlier call, mostly) are only read.
template <int32_t Q>
void fill_nodes(NodeTable& a, NodeTable& b, NodeTable& c, NodeTable& e, const float* v, const float* w, int32_t first,
                int32_t last) {
    for (int32_t n = first; n <= last; ++n) {
        float* pa = a.column(n);
        float* pb = b.column(n);
        float* pc = c.column(n);
        float* pe = e.column(n);
        copy_changed<Q>(pa, v);
        copy_changed<Q>(pb, v);
        copy_changed<Q>(pc, w);
        copy_changed<Q>(pe, w);
    }
}
// Entry q for q constituents, 0..MQL.
constexpr auto FILL_NODES = per_slot_count([](auto q) { return &fill_nodes<decltype(q)::value>; });

void uniform() {
    Blk1& b = BLK1;
    Blknod& d = BLKNOD;
    const int32_t nqal = b.NQAL;
    float V[MQL] = {};
    float W[MQL] = {};
    float S = 0.0f;
    int32_t N = 0;
    bool rates = false;

    read_card_directly();
    if (!card_is("IC")) card_error("ERROR -- EXPECTED IC CARD", "STOP in GETINIT -  EXPECTED IC CARD", 7841);
    read_group(N, V, read_card_directly,
               {"IC ", "ERROR -- EXPECTED IC CARD", "STOP in GETINIT -  EXPECTED IC CARD", 7840});
    if (N < 0) {
        if (!card_is("IT")) card_error("ERROR -- EXPECTED IT CARD", "STOP in GETINIT -  EXPECTED It CARD", 7843);
        read_group(N, W, read_card_directly,
                   {"IT ", "ERROR -- EXPECTED IT CARD", "STOP in GETINIT -  EXPECTED It CARD", 7842});
        rates = true;
    }
    if (BLKCON.ISAND > 0) {
        if (!card_is("IS")) card_error("ERROR -- EXPECTED IS CARD", "STOP in GETINIT -  EXPECTED IS CARD", 7844);
        static const io::Format f("I8, F8.0");
        io::read_text(BLKCHR.CARDBUF, f, io::Targets{&N, &S});
        read_card_directly();
    }
    float D[MQL] = {};
    for (int32_t k = 0; k < nqal; ++k) D[k] = rates ? W[k] : 0.0f;
    const auto fill = FILL_NODES[nqal];
    run_in_pieces(1, b.NP, NODES_PER_PIECE, [&](int32_t first, int32_t last) {
        for (int32_t n = first; n <= last; ++n) {
            BLKSND.SEDIS(n) = S;
            BLKSND.BEDEL(n) = d.AO(n) + S;
        }
        fill(d.CONC, d.VOLD, d.VDOT, d.VDOTO, V, D, first, last);
    });

    if (card_is("ICB")) {
        read_group(N, V, read_through_reader,
                   {"ICB", "ERROR -- EXPECTED ICB CARD", "STOP in GETINIT -  EXPECTED ICb CARD", 7845});
    } else if (BLKCON.NBEDQ > 0) {
        card_error("ERROR -- EXPECTED ICB CARD", "STOP in GETINIT -  EXPECTED ICB CARD", 7846);
    }
    const float zero[MQL] = {};
    run_in_pieces(1, b.NP, NODES_PER_PIECE,
                  [&](int32_t first, int32_t last) { fill(d.CONB, d.VOLDB, d.VDOTB, d.VDOTOB, V, zero, first, last); });
}

}  // namespace

void GETINIT() {
    Blk1& b = BLK1;
    verify_index({"GETINIT", "C1 CARD"}, "NUMBER OF CONSTITUENTS", b.NQAL, 0, MQL);
    verify_index({"GETINIT", "GEOMETRY"}, "NODE COUNT", b.NP, 0, MNP);

    run_in_pieces(1, b.NP, NODES_PER_PIECE, [](int32_t first, int32_t last) { reset_sediment_bed(first, last); });
    if (std::abs(b.IIC) < 100) from_restart();
    else if (b.IIC == 100) node_by_node();
    else uniform();

    // The viscosity follows the initial temperatures of every node, those of the generated
    // layer nodes too (the constituent input runs before both exist).
    if (BLKCON.ISSED > 0 || BLKCON.ISAND > 0) VISCOS();
    if (BLKCON.ISSED > 0) BED();
    if (b.MBAND < 0) {
        b.ICYC = 0;
        GETVEL();
    }
    if (!card_is("ENDINIT")) {
        io::write_free(b.LOUT, io::Items{std::string_view("ERROR AT END OF INITIAL CONDITION DATA"),
                                         std::string_view("   NO ENDINIT")});
        io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in GETINIT -  EXPECTED ENDINIT CARD")});
        io::stop_code(7851);
    }
}

}  // namespace model
