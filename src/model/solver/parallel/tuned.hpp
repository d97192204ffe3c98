#pragma once
// The solver's speed mechanisms in one place: which thread runs what, which body of a routine
// runs, and the one switch that turns both off.
//
// Threads. The thread that calls the model runs everything, in the order of the one-thread
// program, except these pieces, which the workers of worker_pool() (model/common/threads.hpp)
// take while that thread goes on:
// - the element routines of a solution pass whose elements are all COEF2's, when the processes
//   of the constituents allow it (`sources_stay_on_thread`, wqsrc.hpp): the workers compute the
//   elements ahead (`coef2_compute`) into a ring of results, and the calling thread stores and
//   assembles each in element order (ElementPass, element_pass.hpp). On one thread a matrix
//   pass takes the results of the elements whose inputs are the words of an earlier pass
//   instead (ELEMENT_REUSE, element_reuse.hpp);
// - the plan areas of the COEF2 elements in the geometry pass (`coef2_areas`);
// - the bulk node loops: the start-of-step copies and the corrections of a pass (WQMAIN), the
//   initial conditions (GETINIT), the lines of the listing's node table (PRTRES).
// The reductions of the right-hand sides beside the elimination (the accelerator's FRONT call
// that follows a stored factorisation, held_reduction.hpp, and its RESOL) run on the one worker
// of the companion pool, handed on through a Relay (relay.hpp).
// What belongs to each thread: the values of the current integration point, `SRC`, `DKR`,
// `SETV` and `SEDSRC` of BLKCON, and COEF2's point arrays (thread_local); a worker runs with the
// caller's floating-point mode. Everything else a piece writes is its own slots of a shared
// array; every sum keeps its order, so every result is the same bits on any number of threads.
//
// Bodies. A routine with a tuned body keeps a reference body beside it that does the same IEEE
// operations in the same order, so that both give the same bits: COEF2's reference is the
// scalar routine in coef2.cpp, its tuned body the vector lanes of coef2_lanes.cpp; the row
// store's reductions and back-substitution in lanes (rowstore.cpp) have the frontal solver's
// own on R1 (front.cpp, resol.cpp). A tuned loop is written once (marked VORDELMAX_BODY) and compiled twice: for
// any x86-64 processor and, marked VORDELMAX_WIDE, for processors with AVX2, which run the wide
// one. COEF2's lanes have a third compilation, marked VORDELMAX_WIDER, for processors with
// AVX-512 (F, VL, DQ and BW: 32 vector registers of 64 bytes), which run it in place of the
// wide one. The build forbids contraction and neither set is given fused multiply-add, so
// every compilation gives the same bits too. On aarch64 all are compiled for the processor's
// own vector lanes and the first runs. The elimination's tuned body applies several pivots in
// one sweep of the front (elimination.cpp), in plain scalar code compiled both ways; its
// reference is the elimination of one pivot at a time, compiled for any processor. Under a
// Reference guard the reference bodies run.

#include "model/common/threads.hpp"

/// A body compiled into each variant that calls it.
#define VORDELMAX_BODY [[gnu::always_inline]] inline
/// The tuned variant of a routine: compiled for processors with AVX2 (x86-64 only), and
/// (VORDELMAX_WIDER) for those with AVX-512.
#if defined(__x86_64__)
#define VORDELMAX_WIDE [[gnu::target("avx2")]]
// The wider set keeps the vectors the compiler makes by itself at 32 bytes (g++ by the
// attribute, clang by an option of coef2_lanes.cpp in src/model/solver/CMakeLists.txt): on
// processors that lower their clock for 64-byte arithmetic, such vectors cost the whole run more
// than they save.
#if defined(__clang__)
#define VORDELMAX_WIDER [[gnu::target("avx2,avx512f,avx512vl,avx512dq,avx512bw")]]
#else
#define VORDELMAX_WIDER [[gnu::target("avx2,avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=256")]]
#endif
#else
#define VORDELMAX_WIDE
#define VORDELMAX_WIDER
#endif

namespace model::tuned {

/// Whether the tuned bodies run: no Reference guard lives.
bool use_tuned();
/// Whether the wide compilations run: the tuned bodies run and the processor is an x86-64 one
/// with AVX2.
bool use_wide();
/// Whether the wider compilations run (in place of the wide ones): the tuned bodies run and the
/// processor is an x86-64 one with AVX-512 F, VL, DQ and BW. A Narrowest guard turns this and
/// use_wide() off.
bool use_wider();

/// The compilations of the tuned bodies, narrowest first.
enum class Compilation { plain, wide, wider };
/// Whether this processor can run the compilation.
bool processor_runs(Compilation c);

/// While it lives, the tuned bodies run in no compilation wider than `widest` (a processor still
/// runs only what it can): tests run each compilation in turn on the same input and compare the
/// words. Its start and end change setting(), as a Reference guard's do. Guards nest; the end of
/// one restores the limit before it.
class Narrowest {
public:
    explicit Narrowest(Compilation widest);
    ~Narrowest();
    Narrowest(const Narrowest&) = delete;
    Narrowest& operator=(const Narrowest&) = delete;

private:
    Compilation before_;
};

/// Whether a FRONT call may reuse the stored factorisation of an earlier call (StoredFactor):
/// not while a Reference guard lives.
bool reuse_factorisation();
/// Changes whenever a Reference guard starts or ends: a factorisation stored under one setting
/// is not reused under another.
unsigned setting();

/// While it lives, the solver runs as plainly as it can: the reference bodies, one thread (a
/// ThreadCount of one, model/common/threads.hpp), and FRONT and RESOL alone, without the
/// accelerator (solve.hpp), so every FRONT call eliminates afresh. Its end restores the setting
/// before it. Guards nest. Tests compare what the solver gives with and without one, bit for bit.
class Reference {
public:
    Reference();
    ~Reference();
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

private:
    ThreadCount one_thread_{1};
};

/// Asks the processor to fetch the cache line at p ahead of its use (where the hardware's own
/// prefetch leaves a walk through a large array waiting on memory).
inline void prefetch(const void* p) { __builtin_prefetch(p); }

}  // namespace model::tuned
