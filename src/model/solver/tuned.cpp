/*
 * Decides whether the wide code may run: AVX2 support is queried once at start-up, and the switch
 * can only turn it off.
 */
#include "model/solver/tuned.hpp"

namespace model::tuned {

namespace {

bool processor_is_wide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool g_processor_wide = processor_is_wide();
bool g_forced_plain = false;  // set only by tests

}  // namespace

bool use_wide() { return g_processor_wide && !g_forced_plain; }

void force_plain(bool on) { g_forced_plain = on; }

}  // namespace model::tuned
