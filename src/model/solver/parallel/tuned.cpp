/*
 * Chooses which compiled body of a routine runs, by joining what the processor offers, read once
 * when the globals are initialised, with a guard count and a width limit that the guards change
 * while they live. The queries only read this state. It is plain, not atomic, so a guard must not
 * start or end while another thread asks.
 */
#include "model/solver/parallel/tuned.hpp"

#include <algorithm>

namespace model::tuned {

namespace {

bool processor_is_wide() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool processor_is_wider() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // The body is compiled for all five sets together, so one missing set rules it out.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

const bool g_processor_wide = processor_is_wide();
const bool g_processor_wider = processor_is_wider();

int g_references = 0;    // Reference guards alive
unsigned g_setting = 0;  // guards started and ended
// The widest compilation the Narrowest guards allow.
Compilation g_widest = Compilation::wider;

}  // namespace

bool use_tuned() { return g_references == 0; }

bool use_wide() { return g_processor_wide && g_references == 0 && g_widest >= Compilation::wide; }

bool use_wider() { return g_processor_wider && g_references == 0 && g_widest >= Compilation::wider; }

bool processor_runs(Compilation c) {
    switch (c) {
        case Compilation::plain: return true;
        case Compilation::wide: return g_processor_wide;
        case Compilation::wider: return g_processor_wider;
    }
    return false;
}

bool reuse_factorisation() { return g_references == 0; }

unsigned setting() { return g_setting; }

Reference::Reference() {
    ++g_references;
    // Counts up at both ends: a guard that came and went moves it from 0 to 2, while g_references
    // is back at 0.
    ++g_setting;
}

Reference::~Reference() {
    --g_references;
    ++g_setting;
}

Narrowest::Narrowest(Compilation widest) : before_(g_widest) {
    // A nested guard can only narrow: under a limit of plain, asking for wide leaves plain.
    g_widest = std::min(g_widest, widest);
    ++g_setting;
}

Narrowest::~Narrowest() {
    // Right only when guards end in the reverse order of their start.
    g_widest = before_;
    ++g_setting;
}

}  // namespace model::tuned
