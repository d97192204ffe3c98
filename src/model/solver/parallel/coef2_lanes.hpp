#pragma once
// The tuned body of COEF2 (vector lanes), which runs unless a tuned::Reference guard lives and
// which alone runs on the worker threads: the same bits as the reference body of coef2.cpp.

#include <cstdint>

#include "model/common/blkshp2.hpp"
#include "model/common/param.hpp"
#include "model/solver/scatter_rhs.hpp"

namespace model {

/// What COEF2 of one element in a solution pass (MODE 1, 2 or 3) leaves, before it is stored.
/// The values the store reads come first (the masses of the usual five constituents share the
/// first cache line with the counts), so that the store reads few lines written on another
/// processor; a pass without the matrix leaves `em` unwritten.
struct Coef2Result {
    int32_t ncn = 0;        ///< NCN
    bool stops = false;     ///< the element stops the run (its own call gives the stop)
    bool matrix = true;     ///< em holds the element's matrix; else every entry is +0 (MODE 2)
    float area = 0.0f;      ///< AREA(N), AREA2(N), EVOL(N, 0)
    double mass[MQL] = {};  ///< EMASS(N, 1..NQAL)
    float f[MQL][8] = {};   ///< f[K - 1][i]: F(i + 1, K)
    float em[8][8] = {};    ///< em[j][i]: ESTIFM(i + 1, j + 1), when `matrix`
    int32_t eq[8] = {};     ///< eq[i]: the equation node i + 1 adds into (rhs_equations)
};

/// The tuned COEF2 of element N in a solution pass (MODE 1, 2 or 3) on the calling thread, its
/// right-hand sides added into `rhs`: leaves what the reference body leaves, bit for bit, once
/// COEF2 has cleared the element's areas and set `NCN`.
void coef2_tuned(int32_t N, int32_t MODE, const RhsTarget& rhs);

/// The tuned element routine of a solution pass in two steps, for element routines run on
/// worker threads: coef2_compute(N, MODE, r, true) writes only r (and the point values of its
/// thread), every value of r that coef2_store reads (r need not be cleared before);
/// coef2_store(N, r, rhs), on the calling thread in element order, then leaves what
/// COEF2(N, MODE) leaves, bit for bit, with the right-hand sides added into `rhs`. When r.stops
/// the caller calls COEF2 instead, which stops as it would. With `quiet` false (the calling
/// thread) coef2_compute reads the work tables of SHAPE2D and stops as COEF2 does.
void coef2_compute(int32_t N, int32_t MODE, Coef2Result& out, bool quiet);
void coef2_store(int32_t N, const Coef2Result& out, const RhsTarget& rhs);

/// The elements computed from coef2_begin_pass to coef2_end_pass (on any thread) belong to one
/// pass, in which the inputs of the source terms' element part do not change: an element takes
/// the part of the element before it on its thread when their position codes and materials
/// are the same (in builds with assertions it also takes its own and compares). Called on the
/// calling thread while no element is being computed.
void coef2_begin_pass();
void coef2_end_pass();

/// A pass's mark in the sense of coef2_begin_pass, from begin() to its end.
class Coef2Pass {
public:
    Coef2Pass() = default;
    Coef2Pass(const Coef2Pass&) = delete;
    Coef2Pass& operator=(const Coef2Pass&) = delete;
    ~Coef2Pass() {
        if (on_) coef2_end_pass();
    }
    void begin() {
        coef2_begin_pass();
        on_ = true;
    }

private:
    bool on_ = false;
};

/// Takes the shape tables of both rules for the workers (on the calling thread, before any
/// worker reads them; once per process).
void coef2_prepare();
/// The shape tables of the rule of a plane element of ncn nodes as SHAPE2D leaves them, made
/// by coef2_prepare (BLKSHP2 is left alone).
const BlkShp2& coef2_worker_tables(int32_t ncn);

}  // namespace model
