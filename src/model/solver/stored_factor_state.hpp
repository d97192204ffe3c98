#pragma once
// What the solver keeps of its stored factorisation from one FRONT call to the next (and from
// one model call to the next of the same process): who made the factorisation in the buffer of
// BLKBUF, and the record of every input its elimination read, element by element, with the
// front as the elimination left it. It is the state of the solver's StoredFactor
// (storedfactor.hpp), which alone reads and writes it; StoredFactor::forget forgets it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/common/param.hpp"

namespace model {

/// Who made the factorisation held in the buffer.
struct FactorOwner {
    bool valid = false;  ///< a complete factorisation is in the buffer
    int32_t pass = 0;    ///< the pass `NPS` that FRONT factorised
    int32_t step = 0;    ///< the step `ICYC` of that call
    int32_t neq = 0;     ///< equations stored (`NEQB` at the end of the forward section)
};

struct StoredFactorState {
    FactorOwner made;
    bool reused = false;                  ///< the last FRONT call reused the factorisation instead of eliminating
    bool complete = false;                ///< the record describes a whole forward section
    unsigned setting = 0;                 ///< tuned::setting() when the record was made
    int32_t ne = 0, nszf = 0, words = 0;  ///< NE, NSZF and the buffer capacity it was made for
    std::vector<int32_t> lastel;          ///< LASTEL(1..nszf)
    std::vector<int32_t> elem;            ///< elements assembled, in order
    std::vector<int32_t> ncn;             ///< their node counts
    std::vector<std::size_t> nk_at;       ///< start of each element's NK in nk
    std::vector<std::size_t> est_at;      ///< start of each element's matrix in est
    std::vector<int32_t> nk;              ///< signed equations of the element nodes
    std::vector<uint32_t> est;            ///< ESTIFM(1..ncn, 1..ncn) bits, column by column
    std::vector<int32_t> nelim;           ///< eliminations that followed each element
    // The front at the end of the forward section: its counters LCOL, LCMAX, ISHRK, the buffer
    // position NEQB, IPT, and the entries of the front arrays it wrote.
    int32_t end_lcol = 0, end_lcmax = 0, end_ishrk = 0;
    int32_t neqb = 0, ipt = 0;
    int maxncn = 0, maxw = 0;
    std::vector<int32_t> nloc;
    std::vector<float> eq;  ///< leading lcmax x lcmax block of EQ, column by column
    int32_t lhed[MFRNT] = {};
    float rowp[MFRNT] = {}, colp[MFRNT] = {};
    int32_t ldst[MEU] = {};
    int32_t lpiv = 0;
    float pivot = 0.0f;
};

}  // namespace model
