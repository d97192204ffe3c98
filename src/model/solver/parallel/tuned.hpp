#pragma once
// Instruction-set variants of the solver's hot loops: the one speed mechanism of the model,
// with the one hint that goes with it (a prefetch, which changes no value).
//
// A hot loop is written once, as a body marked VORDELMAX_BODY, and compiled twice by two thin
// wrappers: a plain one for any x86-64 processor and a wide one, marked VORDELMAX_WIDE, that may
// use the AVX2 instructions. Both perform the same IEEE operations in the same order (the build
// forbids contraction and the wide set has no fused multiply-add), so both give the same bits;
// the wide one only works on longer vectors. A call site takes the wide wrapper when
// `tuned::use_wide()` says so.
//
// The element routines of a pass run on `tuned::threads()` threads (see WorkerPool); every
// result is the same bits on any number of threads.

/// A body compiled into each variant that calls it.
#define VORDELMAX_BODY [[gnu::always_inline]] inline
/// The wide variant of a routine: the same source compiled for processors with AVX2.
#define VORDELMAX_WIDE [[gnu::target("avx2")]]

namespace model::tuned {

/// Whether the wide variants run: the processor has AVX2 and the plain path is not forced.
bool use_wide();

/// Forces the plain variants everywhere (on) or lets the processor decide (off, the default),
/// so that tests can compare the two paths bit for bit.
void force_plain(bool on);

/// Threads that a pass may use: the machine's processors, or the positive count in the
/// environment variable VORDELMAX_THREADS (a performance setting: 1 forces one thread), or the
/// count set by `set_threads`.
int threads();

/// Sets the thread count for the passes that follow (tests compare one thread with several).
void set_threads(int n);

/// Asks the processor to fetch the cache line at p ahead of its use (a loop that walks its
/// data backwards defeats the hardware's own prefetch).
inline void prefetch(const void* p) { __builtin_prefetch(p); }

}  // namespace model::tuned
