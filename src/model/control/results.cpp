/*
 * Packs the node results of a time step into bytes and writes them to the results file or the
 * restart file. The flags ISAND, ISSED and ISVWQ choose a layout, which fixes the arrays and their
 * order. The byte builders only gather values from the common blocks, while write_results_record
 * and write_restart_snapshot send the bytes to their channels. Results records go out framed or
 * raw, one after another; the snapshot goes back to the start of its file each time.
 */
#include "model/control/results.hpp"

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"

namespace model {

namespace {

enum class Layout { Sand, Sediment, ConcOnly, Default };

// The tests stand in order of precedence: with both ISAND and ISSED above 0 the sand layout is
// taken, and ISVWQ counts only when neither is.
Layout layout() {
    if (BLKCON.ISAND > 0) return Layout::Sand;
    if (BLKCON.ISSED > 0) return Layout::Sediment;
    if (BLK1.ISVWQ == 1) return Layout::ConcOnly;
    return Layout::Default;
}

// The restart snapshot's layout: by the sediment constituents alone.
Layout restart_layout() {
    if (BLKCON.ISAND > 0) return Layout::Sand;
    if (BLKCON.ISSED > 0) return Layout::Sediment;
    return Layout::Default;
}

void node_array(io::ByteWriter& w, const float* v, int32_t np) {
    if (np > 0) w.r4s(v, std::size_t(np));
}

void hydro_arrays(io::ByteWriter& w, int32_t np) {
    if (np > 0) {
        // The distances between neighbouring nodes and components are measured from addresses, so
        // these lines do not depend on how VEL is stored.
        const std::size_t stride = std::size_t(&BLKNOD.VEL(1, 2) - &BLKNOD.VEL(1, 1));
        const std::size_t component = std::size_t(&BLKNOD.VEL(2, 1) - &BLKNOD.VEL(1, 1));
        w.r4s(&BLKNOD.VEL(1, 1), std::size_t(np), stride, 2, component);
    }
    node_array(w, BLKNOD.DEP.data(), np);
    node_array(w, BLKNOD.X3.data(), np);
}

void concentration_arrays(io::ByteWriter& w, int32_t np, int32_t nqal) {
    if (np <= 0) return;
    const std::size_t stride = std::size_t(&BLKNOD.CONC(1, 2) - &BLKNOD.CONC(1, 1));
    const std::size_t constituent = std::size_t(&BLKNOD.CONC(2, 1) - &BLKNOD.CONC(1, 1));
    if (nqal > 0) w.r4s(&BLKNOD.CONC(1, 1), std::size_t(np), stride, std::size_t(nqal), constituent);
}

// A layer column of THKLAY, or 0 for a column the table does not have.
float thklay(int32_t n, int32_t l) { return (l >= 1 && l <= int32_t(MBLAY)) ? BLKSED.THKLAY(n, l) : 0.0f; }

void emit(int channel, const std::vector<uint8_t>& bytes, bool raw) {
    if (raw) io::write_raw(channel, bytes);
    else io::write_record(channel, bytes);
}

}  // namespace

// The first day counts as no time passed: DAYOFY 32 and TET 6 give 31 * 24 + 6 = 750 hours.
float record_time() { return (BLKTIM.DAYOFY - 1.0f) * 24.0f + BLK1.TET; }

void results_step_bytes(float T, io::ByteWriter& w) {
    const int32_t np = BLK1.NP;
    const int32_t nqal = BLK1.NQAL;
    const Layout lay = layout();
    int32_t count = 0;
    switch (lay) {
        case Layout::Sand: count = nqal + 6; break;
        case Layout::Sediment: count = nqal + BLKSED.NLAYT + 5; break;
        // NBEDQ is added to the count although the CONB values are not in this record;
        // write_results_record sends them after it.
        case Layout::ConcOnly: count = nqal + (BLKCON.ISVBED == 1 ? BLKCON.NBEDQ : 0); break;
        case Layout::Default: count = nqal + 3; break;
    }
    w.clear();
    // Four head words make the 16 bytes. The test keeps a negative number from turning into a huge
    // unsigned size.
    if (count > 0 && np > 0) w.reserve(16 + 4 * std::size_t(count) * std::size_t(np));
    w.r4(T).i4(count).i4(np).i4(BLKTIM.IYR);
    if (lay != Layout::ConcOnly) hydro_arrays(w, np);
    concentration_arrays(w, np, nqal);
    if (lay == Layout::Sand) {
        node_array(w, BLKSND.SEDR.data(), np);
        node_array(w, BLKNOD.ISNDR1.data(), np);
        node_array(w, BLKNOD.ISNDR2.data(), np);
    } else if (lay == Layout::Sediment) {
        const int32_t nlayt = BLKSED.NLAYT;
        node_array(w, BLKSED.TAUB.data(), np);
        for (int32_t n = 1; n <= np; ++n) {
            float total = 0.0f;
            for (int32_t l = 1; l <= nlayt; ++l) total += thklay(n, l);
            w.r4(total);
        }
        for (int32_t l = 1; l <= nlayt; ++l)
            for (int32_t n = 1; n <= np; ++n) w.r4(thklay(n, l));
    }
}

void write_results_record(float T) {
    const int ch = BLK1.IRESU;
    const bool raw = BLKCHR.IBINRS == 1;
    // One writer for every step: its room is reused.
    io::ByteWriter& step = RESULTS_STEP_BYTES;
    results_step_bytes(T, step);
    emit(ch, step.bytes(), raw);
    if (layout() == Layout::ConcOnly && BLKCON.ISVBED == 1) {
        const int32_t np = BLK1.NP;
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
            if (BLKCON.IBEDQ(k) == 0) continue;
            io::ByteWriter w;
            for (int32_t n = 1; n <= np; ++n) w.r4(BLKNOD.CONB(k, n));
            emit(ch, w.bytes(), raw);
        }
    }
}

std::vector<std::vector<uint8_t>> restart_snapshot_bytes(float T) {
    const int32_t np = BLK1.NP;
    const int32_t nqal = BLK1.NQAL;
    const Layout lay = restart_layout();
    std::vector<std::vector<uint8_t>> writes;
    io::ByteWriter w;
    // The sand layout counts one constituent more, for the SEDIS and SEDR pair that follows the
    // concentrations of each node.
    w.r4(T).i4(np).i4(lay == Layout::Sand ? nqal + 1 : nqal);
    for (int32_t n = 1; n <= np; ++n) {
        for (int32_t k = 1; k <= nqal; ++k) w.r4(BLKNOD.CONC(k, n)).r4(BLKNOD.VDOT(k, n));
        if (lay == Layout::Sand) w.r4(BLKSND.SEDIS(n)).r4(BLKSND.SEDR(n));
    }
    if (lay == Layout::Sediment) {
        for (int32_t n = 1; n <= np; ++n) {
            const int32_t nl = BLKSED.NLAYN(n);
            w.i4(nl);
            // Each layer is written with the column seven places on, so layer 1 takes columns 1
            // and 8; thklay gives 0 past MBLAY.
            for (int32_t l = 1; l <= nl; ++l) w.r4(thklay(n, l)).r4(thklay(n, l + 7));
        }
        for (int32_t n = 1; n <= np; ++n) {
            // BLTAU holds this layer count as a float in its column 0. The count written must
            // match the groups of four values after it, hence the zeros below for layers past
            // MIBLAY.
            const int32_t nl = int32_t(BLKSED.BLTAU(n, 0));
            w.i4(nl);
            for (int32_t l = 1; l <= nl; ++l) {
                if (l > int32_t(MIBLAY)) {  // beyond the initial-bed table: nothing held there
                    w.r4(0.0f).r4(0.0f).r4(0.0f).r4(0.0f);
                    continue;
                }
                w.r4(BLKSED.BLTHK(n, l)).r4(BLKSED.BLDEN(n, l)).r4(BLKSED.BLTAU(n, l)).r4(BLKSED.BLERO(n, l));
            }
        }
    }
    writes.push_back(w.bytes());
    if (lay == Layout::Default) {
        io::ByteWriter b;
        for (int32_t n = 1; n <= np; ++n)
            for (int32_t k = 1; k <= nqal; ++k) b.r4(BLKNOD.CONB(k, n)).r4(BLKNOD.VDOTB(k, n));
        writes.push_back(b.bytes());
    }
    return writes;
}

void write_restart_snapshot(float T) {
    const int ch = BLK1.IRSTOUT;
    // Without the rewind each step's snapshot would follow the last one instead of replacing it.
    io::rewind(ch);
    for (const auto& bytes : restart_snapshot_bytes(T)) io::write_raw(ch, bytes);
}

}  // namespace model
