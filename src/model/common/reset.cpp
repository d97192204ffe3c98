// Reset rules of the global data between model calls.

#include "model/common/reset.hpp"

#include <algorithm>
#include <cstdint>

#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/fill_changed.hpp"
#include "model/common/input_stop.hpp"

namespace model {

// Only the control file and the constituent-definition file get their channel number here; the
// other channels go to 0, which marks a file as not named.
void reset_file_channels() {
    // reset_mesh_arrays fills the node x and y with this value, so it has to be set before that
    // routine runs.
    BLK1.UNSET = -1.0E20f;
    BLK1.ICTL = CONTROL_CHANNEL;
    BLKTIM.IUZQK = ZQK_CHANNEL;
    BLK1.LOUT = 0;
    BLKMET.IUMET = 0;
    BLKTIM.METMODE = 0;
    BLK1.IRSTF = 0;
    BLK1.IGEO = 0;
    BLK1.I3DGEO = 0;
    BLK1.O3DGEO = 0;
    BLK1.IIC = 0;
    BLK1.IRSTOUT = 0;
    BLK1.IRESU = 0;
    BLK1.IVEL = 0;
    BLK1.IBC = 0;
    BLK1.O2DGEO = 0;
    BLKTIM.IUGRF = 0;
    BLKTIM.LHEAT = 0;
    BLK1.IMASS = 0;
    BLKTIM.IPELO = 0;
    BLKCHR.IBINRS = 0;
    BLKSP.ISPU = 0;
    BLKTIM.LVNOTE = 0;
}

// Clears just the two switches; the data kept beside them in these blocks stays as it was.
void reset_heat_budget() {
    BLKMET.IMETFS = 0;
    BLKCCL.SUNGEO.ISET = 0;
}

// NQAL, MAXP and MAXE must already hold this run's values, since they bound the loops below. Table
// entries beyond them keep what an earlier call left.
void reset_mesh_arrays() {
    // Counts that would take a reset loop outside its array end the run.
    verify_index({"FILE", "C1 CARD"}, "NUMBER OF CONSTITUENTS", BLK1.NQAL, 0, MQL);
    // The fills below take raw pointers and check no bounds, so the limits are verified before the
    // first store. Zero passes and skips the node tables.
    verify_index({"FILE", "MODEL LIMITS"}, "NODE LIMIT MAXP", BLK1.MAXP, 0, MNP);
    verify_index({"FILE", "MODEL LIMITS"}, "ELEMENT LIMIT MAXE", BLK1.MAXE, 0, MEL);

    BLKLAY.LAYFR.fill(1.0f);
    // Each table is set over its whole range at once.
    const long nodes = BLK1.MAXP;
    if (nodes > 0) {
        for (long k = 1; k <= BLK1.NQAL; ++k) {
            // Nodes lie next to each other within a constituent's column, so one fill covers them.
            // With NQAL = 3, columns 1 to 3 are reset and 4 to 20 are left alone.
            fill_changed(&BLKNOD.VDFAC(1, k), std::size_t(nodes), 1.0f);
            fill_changed(&BLKEST.BCV(1, k), std::size_t(nodes), 0.0f);
        }
        // The stored value is the 4-byte UNSET widened to 8 bytes, which differs from the 8-byte
        // literal -1.0E20; an equality test has to use the widened value.
        fill_changed(&BLKXYZ.CORD(1, 1), std::size_t(nodes), double(BLK1.UNSET));
        fill_changed(&BLKXYZ.CORD(1, 2), std::size_t(nodes), double(BLK1.UNSET));
        fill_changed(&BLKXYZ.CORD(1, 3), std::size_t(nodes), 0.0);
        for (float* a : {&BLKSND.SEDR(1), &BLKNOD.WIDTH(1), &BLKNOD.WIDS(1), &BLKNOD.SS1(1), &BLKNOD.SS2(1),
                         &BLKNOD.RHO(1), &BLKNOD.AO(1), &BLKNOD.ALFA(1)})
            fill_changed(a, std::size_t(nodes), 0.0f);
        for (int32_t* a : {&BLKNOD.NDWK11(1), &BLKNOD.NSURF(1), &BLKNOD.NDWK1(1), &BLKNOD.NFIX(1), &BLKNOD.NFIX0(1),
                           &BLKBED.BCFLAG(1), &BLKNOD.IFIXBC(1), &BLKNOD.NDEP(1), &BLKNOD.NBC(1)})
            fill_changed(a, std::size_t(nodes), 0);
        fill_changed(&BLKSND.SNDFLG(1), std::size_t(nodes), 1);
        constexpr float STILL[3] = {0.0f, 0.0f, 0.0f};
        // VEL keeps a node's three components together, so it is reset node by node.
        for (long n = 1; n <= nodes; ++n) copy_changed<3>(BLKNOD.VEL.column(n), STILL);
    }
    const long elements = BLK1.MAXE;
    if (elements > 0) {
        for (long j = 1; j <= long(MEU); ++j) fill_changed(&BLKNOD.NOP(1, j), std::size_t(elements), 0);
        for (long j = 1; j <= 8; ++j) fill_changed(&BLKNOD.NOPS(1, j), std::size_t(elements), 0);
        for (float* a : {&BLKNOD.TH(1), &BLKNOD.AREA(1), &BLKLOD.AREA2(1), &BLKLOD.EVAPR(1)})
            fill_changed(a, std::size_t(elements), 0.0f);
        for (int32_t* a : {&BLKNOD.ELORD(1), &BLKNOD.NCORN(1), &BLKNOD.NCORN2(1), &BLKNOD.IMAT(1), &BLKLOD.LAYREF(1),
                           &BLKLOD.NLAYR(1)})
            fill_changed(a, std::size_t(elements), 0);
    }
    BLKCON.CMIN.fill(1.0f);
    BLKCON.CPOWER.fill(1.0f);
}

// Zeroing the count is enough to start the series afresh; no stored values are cleared here.
void reset_selected_series() {
    SELECTED_SERIES.times = 0;
    SELECTED_SERIES.full_noted = false;
}

void reset_pelo_input() { PELO_INPUT.data_set_read = 0; }

// TCORR must be set before this call. With TCORR = 6, TC starts at -6.
void reset_velocity_input(bool records_too) {
    VelocityInput& v = VELOCITY_INPUT;
    v.run = VelocityInput::Run{};
    // Has to follow the assignment of a fresh Run, which would overwrite it.
    v.run.TC = -BLK1.TCORR;
    // Without records_too the buffered velocity records survive, and only the run state starts
    // again.
    if (!records_too) return;
    for (velfile::Record& r : v.buffers) {
        r.T = 0.0f;
        r.year = 0;
        r.vel.fill(0.0f);
        r.depth.fill(0.0f);
        r.rate.fill(0.0f);
        r.level.fill(0.0f);
    }
}

// Covers the scalar properties and the tables filled whole; the per-node bed tables belong to
// reset_sediment_bed.
void reset_sediment_properties() {
    Blksed& s = BLKSED;
    s.ZROUGH = s.VKARM = 0.0f;
    s.IWSOPT = 0;
    s.WSCON = s.WSC1 = s.WSW1 = s.WSC2 = s.WSEXP = s.WSK = s.WSW2 = 0.0f;
    s.DWTOP = 0.0f;
    s.NLAYT = 0;
    s.TAUCD = s.RHOW = s.RHOBT = s.RHOSED = s.ERMBOT = s.VISCW = 0.0f;
    s.TAUL.fill(0.0f);
    s.RHOL.fill(0.0f);
    s.DRYL.fill(0.0f);
    s.THKL.fill(0.0f);
    s.WINDM.fill(0.0f);
    s.FETCHM.fill(0.0f);
    s.MANNM.fill(0.0f);
}

void reset_sediment_bed(int32_t np) { reset_sediment_bed(1, np); }

// Both ends are inclusive and clipped to 1..MNP. For first = 0 and last = 100005, lo is 1 and
// count 100000; for first = 5 and last = 4, count is 0 and nothing is touched.
void reset_sediment_bed(int32_t first, int32_t last) {
    Blksed& s = BLKSED;
    const long lo = std::max<long>(first, 1);
    const long count = std::min<long>(last, long(MNP)) - lo + 1;
    if (count <= 0) return;
    // These tables start at layer 0, unlike THKLAY below, which starts at 1.
    for (long l = 0; l <= long(MIBLAY); ++l) {
        fill_changed(&s.BLTAU(lo, l), std::size_t(count), 0.0f);
        fill_changed(&s.BLERO(lo, l), std::size_t(count), 0.0f);
        fill_changed(&s.BLDEN(lo, l), std::size_t(count), 0.0f);
        fill_changed(&s.BLTHK(lo, l), std::size_t(count), 0.0f);
    }
    for (long l = 1; l <= long(MBLAY); ++l) fill_changed(&s.THKLAY(lo, l), std::size_t(count), 0.0f);
    fill_changed(&s.NLAYN(lo), std::size_t(count), 0);
    for (float* a : {&s.BLMAS(lo), &s.VDEPR(lo), &s.TAUB(lo), &s.TAUBI(lo), &s.WSNOD(lo), &s.ERATE1(lo), &s.ERATE2(lo),
                     &s.USTAR(lo)})
        fill_changed(a, std::size_t(count), 0.0f);
}

}  // namespace model
