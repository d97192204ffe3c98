// Reset rules of the global data between model calls.

#include "model/common/reset.hpp"

#include <algorithm>
#include <cstdint>

#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/input_stop.hpp"

namespace model {

void reset_file_channels() {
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

void reset_heat_budget() {
    BLKMET.IMETFS = 0;
    BLKCCL.SUNGEO.ISET = 0;
}

void reset_mesh_arrays() {
    // Counts that would take a reset loop outside its array end the run.
    verify_index({"FILE", "C1 CARD"}, "NUMBER OF CONSTITUENTS", BLK1.NQAL, 0, MQL);
    verify_index({"FILE", "MODEL LIMITS"}, "NODE LIMIT MAXP", BLK1.MAXP, 0, MNP);
    verify_index({"FILE", "MODEL LIMITS"}, "ELEMENT LIMIT MAXE", BLK1.MAXE, 0, MEL);

    BLKLAY.LAYFR.fill(1.0f);
    const long nodes = BLK1.MAXP;
    for (long k = 1; k <= BLK1.NQAL; ++k) {
        for (long n = 1; n <= nodes; ++n) {
            BLKNOD.VDFAC(n, k) = 1.0f;
            BLKEST.BCV(n, k) = 0.0f;
        }
    }
    for (long n = 1; n <= nodes; ++n) {
        BLKXYZ.CORD(n, 1) = BLK1.UNSET;
        BLKXYZ.CORD(n, 2) = BLK1.UNSET;
        BLKXYZ.CORD(n, 3) = 0.0;
        BLKSND.SEDR(n) = 0.0f;
        BLKNOD.NDWK11(n) = 0;
        BLKNOD.WIDTH(n) = 0.0f;
        BLKNOD.WIDS(n) = 0.0f;
        BLKNOD.SS1(n) = 0.0f;
        BLKNOD.SS2(n) = 0.0f;
        BLKNOD.RHO(n) = 0.0f;
        BLKNOD.NSURF(n) = 0;
        BLKNOD.NDWK1(n) = 0;
        BLKNOD.AO(n) = 0.0f;
        BLKNOD.ALFA(n) = 0.0f;
        BLKNOD.NFIX(n) = 0;
        BLKNOD.NFIX0(n) = 0;
        BLKBED.BCFLAG(n) = 0;
        BLKNOD.IFIXBC(n) = 0;
        BLKNOD.NDEP(n) = 0;
        BLKNOD.NBC(n) = 0;
        BLKNOD.VEL(1, n) = 0.0f;
        BLKNOD.VEL(2, n) = 0.0f;
        BLKNOD.VEL(3, n) = 0.0f;
        BLKSND.SNDFLG(n) = 1;
    }
    const long elements = BLK1.MAXE;
    for (long j = 1; j <= long(MEU); ++j)
        for (long e = 1; e <= elements; ++e) BLKNOD.NOP(e, j) = 0;
    for (long j = 1; j <= 8; ++j)
        for (long e = 1; e <= elements; ++e) BLKNOD.NOPS(e, j) = 0;
    for (long e = 1; e <= elements; ++e) {
        BLKNOD.TH(e) = 0.0f;
        BLKNOD.AREA(e) = 0.0f;
        BLKLOD.AREA2(e) = 0.0f;
        BLKNOD.ELORD(e) = 0;
        BLKNOD.NCORN(e) = 0;
        BLKNOD.IMAT(e) = 0;
        BLKLOD.LAYREF(e) = 0;
        BLKLOD.NLAYR(e) = 0;
        BLKLOD.EVAPR(e) = 0.0f;
    }
    BLKCON.CMIN.fill(1.0f);
    BLKCON.CPOWER.fill(1.0f);
}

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

void reset_sediment_bed(int32_t np) {
    Blksed& s = BLKSED;
    const long last = std::min<long>(np, long(MNP));
    for (long l = 0; l <= long(MIBLAY); ++l)
        for (long n = 1; n <= last; ++n) {
            s.BLTAU(n, l) = 0.0f;
            s.BLERO(n, l) = 0.0f;
            s.BLDEN(n, l) = 0.0f;
            s.BLTHK(n, l) = 0.0f;
        }
    for (long l = 1; l <= long(MBLAY); ++l)
        for (long n = 1; n <= last; ++n) s.THKLAY(n, l) = 0.0f;
    for (long n = 1; n <= last; ++n) {
        s.NLAYN(n) = 0;
        s.BLMAS(n) = 0.0f;
        s.VDEPR(n) = 0.0f;
        s.TAUB(n) = 0.0f;
        s.TAUBI(n) = 0.0f;
        s.WSNOD(n) = 0.0f;
        s.ERATE1(n) = 0.0f;
        s.ERATE2(n) = 0.0f;
        s.USTAR(n) = 0.0f;
    }
}

}  // namespace model
