#pragma once
// Arrays kept outside the blocks.

#include <cstdint>
#include <vector>

#include "io/binary.hpp"
#include "io/format.hpp"
#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

/// Position of each element in ELORD, 1-based.
extern Array1<int32_t, MEL> ELPOS;
/// Work marks per element of the two-dimensional element routine (2-byte field), 1-based.
extern Array1<int32_t, MEL> MARK2;

/// Work storage of the bed update, per node n = 1..MNP and member j = 1..20 of a bed group:
/// the accumulated rate A(n, j) and the accumulated weight B(n, j). No value is kept from one
/// bed group to the next.
struct BedupdWork {
    Array2<float, MNP, MQL> A;
    Array2<float, MNP, MQL> B;
};
extern BedupdWork BEDUPD_WORK;

/// Work storage of the wave shear, per node n = 1..MNP, cleared at the start of every call:
/// the largest orbital velocity of the step (m/s), its friction factor and the material type
/// last treated at the node.
struct WaveshrWork {
    Array1<float, MNP> UB;
    Array1<float, MNP> FW;
    Array1<int32_t, MNP> MTYPE;
};
extern WaveshrWork WAVESHR_WORK;

/// Room of the printed listing's node tables: the text of each piece of rows that the worker
/// threads format, kept from table to table so that it is reused (no value is kept).
struct ListingWork {
    std::vector<io::TextLines> piece_text;
};
extern ListingWork LISTING_WORK;

/// Room of the velocity-file reader for the bytes of the record it reads (no value is kept
/// from one record to the next).
extern std::vector<uint8_t> VELFILE_BYTES;

/// Room of the results writer for the bytes of one step's record (no value is kept from one
/// step to the next).
extern io::ByteWriter RESULTS_STEP_BYTES;

}  // namespace model
