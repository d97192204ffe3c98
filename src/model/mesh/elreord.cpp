/*
 * Settles the element order for the solver, either by reading it back from the cache file or by
 * computing it from the equation graph. ELREORD checks the work space, opens the cache channel,
 * and tries the cache only for a negative iop; failing that, compute_order makes the order and a
 * nonzero option has it written for later runs. Either way the result ends up in ELORD.
 */
#include "model/mesh/elreord.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/mesh/elgraph.hpp"
#include "model/mesh/elkeys.hpp"
#include "model/mesh/elnumber.hpp"
#include "model/mesh/eopts.hpp"

namespace model {

namespace {

// Reads the cached order into ELORD when the record holds NE, `option` and a permutation of
// 1..NE; anything else (no record, a short or damaged one, other counts, a repeated or
// out-of-range element) leaves ELORD alone.
bool read_cached_order(int32_t ne, int32_t option) {
    io::rewind(ORDER_CACHE_CHANNEL);
    std::vector<uint8_t> record;
    if (!io::try_read_record(ORDER_CACHE_CHANNEL, record)) return false;
    if (record.size() < 8) return false;
    io::ByteReader head(record);
    if (head.i4() != ne || head.i4() != option) return false;
    // The length can be tested only now that ne is known to match: 100 elements need at least 4 *
    // 102 = 408 bytes. A longer record is accepted and its tail ignored.
    if (record.size() < 4 * (std::size_t(ne) + 2)) return false;
    reorder::Workspace ws;
    int32_t* order = ws.take(std::size_t(ne));
    int32_t* seen = ws.take(std::size_t(ne) + 1);
    std::fill(seen, seen + ne + 1, 0);
    for (int32_t k = 0; k < ne; ++k) {
        const int32_t e = head.i4();
        // Since ne entries are read, all in range and none repeated, they must form a permutation,
        // and no final count is needed.
        if (e < 1 || e > ne || seen[e]) return false;
        seen[e] = 1;
        order[k] = e;
    }
    std::copy(order, order + ne, BLKNOD.ELORD.data());
    return true;
}

void write_cached_order(int32_t ne, int32_t option) {
    io::ByteWriter w;
    w.reserve(4 * (std::size_t(ne) + 2));
    w.i4(ne).i4(option);
    for (int32_t k = 1; k <= ne; ++k) w.i4(BLKNOD.ELORD(k));
    // The rewind puts the record where read_cached_order looks for it, even after a failed read
    // has moved the position.
    io::rewind(ORDER_CACHE_CHANNEL);
    io::write_record(ORDER_CACHE_CHANNEL, w.bytes());
}

// Computes the new order into ELORD, checking the old and the new one by the front simulation.
void compute_order(int32_t nszf, int32_t ne, int32_t method, reorder::Workspace& ws) {
    const reorder::Graph g = reorder::build_graph(ws, nszf, ne);
    int32_t* newnum = ws.take(std::size_t(nszf) + 1);
    reorder::number_vertices(g, ws, method, newnum);

    int32_t* front = ws.take(2 * std::size_t(nszf) + 1);
    double sum = 0.0;
    int32_t width = 0;
    // This run must precede order_by_keys, which overwrites the old order in ELORD.
    EOPTS(BLKNOD.ELORD.data(), front, ne, nszf, sum, width);

    int32_t* key = ws.take(reorder::KEY_WORDS * std::size_t(ne));
    reorder::element_keys(newnum, ne, key);
    // nszf bounds the first key word, because newnum is a permutation of 1..nszf and an element
    // without vertices has 0 there.
    reorder::order_by_keys(key, ne, nszf, ws, BLKNOD.ELORD.data());
    // Repeated after ELORD has changed, so that what the simulation leaves, LASTEL included,
    // belongs to the new order.
    EOPTS(BLKNOD.ELORD.data(), front, ne, nszf, sum, width);
}

}  // namespace

namespace reorder {

// 1000 equations and 500 elements need 12000 + 4000 + 85 = 16085 words. The length of the
// adjacency lists is not known yet and is no term here, so Workspace still checks each request.
int64_t storage_needed(int64_t nszf, int64_t ne) { return 12 * nszf + 8 * ne + 85; }

void check_storage(int64_t nszf, int64_t ne) {
    const int64_t need = storage_needed(nszf, ne);
    if (need <= NBS) return;
    static const io::Format line("A, I12, A");
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view(" ** Buff size not large enough for reordering **")});
    io::write(
        io::CONSOLE_OUT, line,
        io::Items{std::string_view("    Increase NBS to"), int32_t(need), std::string_view("in PARAMETER statement")});
    io::stop_plain_error();
}

}  // namespace reorder

void ELREORD(int32_t iop) {
    const int32_t nszf = BLK1.NSZF;
    const int32_t ne = BLK1.NE;
    // Comes first so that a run too large stops before the cache file is opened.
    reorder::check_storage(nszf, ne);
    BLKSED.IREORD = iop;
    io::open(ORDER_CACHE_CHANNEL, ORDER_CACHE_FILE, io::Status::Unknown, io::Form::Unformatted);
    const int32_t option = std::abs(BLKSED.IREORD);
    if (BLKSED.IREORD < 0 && read_cached_order(ne, option)) {
        io::close(ORDER_CACHE_CHANNEL);
        return;
    }
    // After a computed order IREORD holds the magnitude, while a cache hit above returns with it
    // still negative.
    BLKSED.IREORD = option;
    reorder::Workspace ws;
    compute_order(nszf, ne, option, ws);
    // An iop of 0 neither reads an order from the cache nor writes one.
    if (option > 0) write_cached_order(ne, option);
    io::close(ORDER_CACHE_CHANNEL);
}

}  // namespace model
