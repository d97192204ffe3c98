#include "model/solver/parallel/tuned.hpp"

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

const bool g_processor_wide = processor_is_wide();

int g_references = 0;    // Reference guards alive
unsigned g_setting = 0;  // guards started and ended

}  // namespace

bool use_tuned() { return g_references == 0; }

bool use_wide() { return g_processor_wide && g_references == 0; }

bool reuse_factorisation() { return g_references == 0; }

unsigned setting() { return g_setting; }

Reference::Reference() {
    ++g_references;
    ++g_setting;
}

Reference::~Reference() {
    --g_references;
    ++g_setting;
}

}  // namespace model::tuned
