// The model's global data blocks, in static storage. Blocks without texts are
// constant-initialised to zeros; the text blocks are blank-padded at start.

#include "model/common/blocks.hpp"

namespace model {

namespace {

// Default constituent names and units by type code (columns 1 and 2 of DEFNAM); the bed
// names and units (columns 3 and 4) have no defaults and stay blank.
Blkchr make_blkchr() {
    static const char* const names[15][2] = {
        {"    ARB ", "   MG/L "}, {"    BOD ", "   MG/L "}, {"     DO ", "   MG/L "}, {"   ORGN ", "   MG/L "},
        {"    NH3 ", "   MG/L "}, {"    NO2 ", "   MG/L "}, {"    NO3 ", "   MG/L "}, {"   ORGP ", "   MG/L "},
        {"    PO4 ", "   MG/L "}, {"  ALGAE ", "   MG/L "}, {"   TEMP ", "  DEG C "}, {"   SSED ", "   MG/L "},
        {"   SAND ", "   MG/L "}, {"  SALIN ", "    PPT "}, {"  COLIF ", "   MG/L "},
    };
    Blkchr b;
    for (long code = 1; code <= 15; ++code) {
        b.DEFNAM(code, 1) = names[code - 1][0];
        b.DEFNAM(code, 2) = names[code - 1][1];
    }
    return b;
}

}  // namespace

namespace detail {
constinit BufferStore BUFFER_STORE;
}

Blkchr BLKCHR = make_blkchr();
constinit Blkgau BLKGAU;
constinit Blk1 BLK1;
constinit Blktim BLKTIM;
Blkmet BLKMET;
Blkcon BLKCON;
constinit Blknod BLKNOD;
constinit Blkxyz BLKXYZ;
constinit Blkest BLKEST;
constinit Blklay BLKLAY;
constinit Blksp BLKSP;
constinit Blkccl BLKCCL;
constinit Blkden BLKDEN;
constinit Blkbed BLKBED;
constinit Blksed BLKSED;
constinit Blksav BLKSAV;
constinit Blksol BLKSOL;
constinit Blklod BLKLOD;
constinit Blksnd BLKSND;
constinit Blkfrn BLKFRN;
constinit Blkelm BLKELM;
constinit BlkShp2 BLKSHP2;
constinit BlkShp3 BLKSHP3;
Blkbuf BLKBUF;
Blktw BLKTW;
constinit Array1<int32_t, MEL> ELPOS;
constinit Array1<int32_t, MEL> MARK2;
constinit TidalAveraging TIDAL;
constinit BedupdWork BEDUPD_WORK;
constinit WaveshrWork WAVESHR_WORK;
constinit Kept KEPT;
constinit VelocityInput VELOCITY_INPUT;
constinit SelectedSeries SELECTED_SERIES;
constinit PeloInput PELO_INPUT;
constinit Shape2dCache SHAPE2D_CACHE;
constinit Shape3Cache SHAPE3_CACHE;
constinit ListingWork LISTING_WORK;
constinit std::vector<uint8_t> VELFILE_BYTES;
constinit io::ByteWriter RESULTS_STEP_BYTES;
constinit std::vector<NamedFile> FILES_READ;
constinit std::vector<NamedFile> FILES_WRITTEN;

}  // namespace model
