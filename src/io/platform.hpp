#pragma once
// What the program needs of its platform: numerical mode, clock, file existence, size, removal.

#include <cstdint>
#include <string>
#include <string_view>

#if defined(__x86_64__)
#include <xmmintrin.h>
#elif !defined(__aarch64__)
#error "the numerical mode is defined for x86-64 and aarch64 processors only"
#endif

namespace io {

/// Flush-to-zero and denormals-are-zero for the whole process.
void set_numerical_mode();

/// The calling thread's floating-point control: MXCSR on x86-64, FPCR on aarch64 (the rounding
/// mode and the flush-to-zero bits among it).
inline unsigned floating_point_control() {
#if defined(__x86_64__)
    return _mm_getcsr();
#else
    // FPCR is a 64-bit system register whose upper half is reserved as zero. The instruction,
    // not a compiler's builtin, so that g++ and clang both take it.
    uint64_t fpcr = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    return unsigned(fpcr);
#endif
}

/// Gives the calling thread a floating-point control that floating_point_control() returned.
inline void set_floating_point_control(unsigned control) {
#if defined(__x86_64__)
    _mm_setcsr(control);
#else
    __asm__ __volatile__("msr fpcr, %0" : : "r"(uint64_t(control)));
#endif
}

/// Tells the processor that the calling thread waits in a loop for another thread (x86-64
/// pause, aarch64 yield): the loop takes less of the processor and leaves it sooner.
inline void cpu_relax() {
#if defined(__x86_64__)
    _mm_pause();
#else
    __asm__ __volatile__("yield");
#endif
}

/// A write past the process's file-size limit (set in a shell with ulimit -f) fails with
/// EFBIG, to be reported as every failed write is, instead of killing the process with
/// SIGXFSZ before it can say a word or take away a temporary file.
void report_file_size_limit();

inline constexpr int32_t TICKS_PER_SECOND = 10000;
/// The clock's tick counter (10,000 ticks per second, from an arbitrary origin).
int32_t clock_ticks();

/// Whether a file of this name exists (trailing blanks of the name are ignored).
bool file_exists(std::string_view name);
/// Size in bytes of a named file, or -1 when it does not exist.
int64_t file_size(std::string_view name);
/// Deletes a named file; a missing file is not an error.
void remove_file(std::string_view name);
/// Whether two names refer to one file: the same path once made absolute with every link of
/// its existing part resolved, or two links to one existing file (trailing blanks ignored).
bool same_file(std::string_view a, std::string_view b);
/// Whether a name is an existing directory (a link to one included).
bool is_directory(std::string_view name);
/// Whether a name is an existing file that is neither a regular file nor a directory: a
/// device, a pipe or a socket (a link to one included).
bool is_device(std::string_view name);
/// Whether a name is a regular file itself (not a link to one) that has no other name.
bool is_lone_regular_file(std::string_view name);

/// The text without trailing blanks.
std::string_view trim_right(std::string_view s);
/// The text cut or blank-padded to exactly n characters (a fixed-length text value).
std::string fixed(std::string_view s, std::size_t n);

}  // namespace io
