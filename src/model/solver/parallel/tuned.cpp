#include "model/solver/parallel/tuned.hpp"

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

int threads_of_machine() {
    int n = int(std::thread::hardware_concurrency());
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
