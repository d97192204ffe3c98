#include "model/solver/parallel/tuned.hpp"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// The most threads a pass uses: more only wait for the front.
constexpr int MAX_THREADS = 64;

// The processors the process may run on: those of its affinity mask, which a cluster's scheduler
// or a container's cpuset may narrow to some of the machine's.
int processors_of_process() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

int threads_of_machine() {
    int n = processors_of_process();
    if (const char* s = std::getenv("VORDELMAX_THREADS")) {
        int v = 0;
        const auto [end, ec] = std::from_chars(s, s + std::strlen(s), v);
        if (ec == std::errc{} && *end == '\0' && v >= 1) n = v;
    }
    return n < 1 ? 1 : (n > MAX_THREADS ? MAX_THREADS : n);
}

const int g_threads = threads_of_machine();

int g_references = 0;    // Reference guards alive
unsigned g_setting = 0;  // guards started and ended

}  // namespace

bool use_tuned() { return g_references == 0; }

bool use_wide() { return g_processor_wide && g_references == 0; }

int threads() { return g_references == 0 ? g_threads : 1; }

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
