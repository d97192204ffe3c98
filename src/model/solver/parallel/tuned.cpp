#include "model/solver/parallel/tuned.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace model::tuned {

namespace {

bool processor_is_wide() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool g_processor_wide = processor_is_wide();
bool g_forced_plain = false;  // set only by tests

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

int g_threads = threads_of_machine();

}  // namespace

bool use_wide() { return g_processor_wide && !g_forced_plain; }

void force_plain(bool on) { g_forced_plain = on; }

int threads() { return g_threads; }

void set_threads(int n) { g_threads = n < 1 ? 1 : (n > MAX_THREADS ? MAX_THREADS : n); }

}  // namespace model::tuned
