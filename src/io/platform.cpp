/*
 * Sets up the process's arithmetic and signals, reads the clock, pads and trims text, and answers
 * questions about named files. The file functions first drop a name's trailing blanks with
 * trim_right(), since names may come as padded fixed-length text. They then use the error-code
 * forms of std::filesystem, so a file system error becomes a false or -1 instead of an exception.
 */
#include "io/platform.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <system_error>

namespace io {

// The bits are added to the present control, so the rounding mode stays as it was.
void set_numerical_mode() {
#if defined(__x86_64__)
    // FTZ (bit 15) and DAZ (bit 6) of MXCSR: denormal results and operands are taken as zero.
    set_floating_point_control(floating_point_control() | 0x8040u);
#else
    // FZ (bit 24) of FPCR: denormal results and operands are taken as zero.
    set_floating_point_control(floating_point_control() | (1u << 24));
#endif
}

void report_file_size_limit() { std::signal(SIGXFSZ, SIG_IGN); }

int32_t clock_ticks() {
    using namespace std::chrono;
    auto t = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    // Microseconds divided by 100 give 10,000 ticks a second. The mask keeps 31 bits, so the value
    // is never negative but returns to 0 after 2^31 ticks, about 2.5 days.
    return static_cast<int32_t>((t / 100) & 0x7fffffff);
}

// Cuts blanks only, not tabs. The result points into the caller's text and lives no longer than
// it.
std::string_view trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// For example, "ABCDE" with n 3 gives "ABC", and "AB" with n 4 gives "AB" and two blanks.
std::string fixed(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, std::min(s.size(), n)));
    out.resize(n, ' ');
    return out;
}

bool file_exists(std::string_view name) {
    std::error_code ec;
    // Only a regular file counts, directly or through a link; a directory or device gives false.
    return std::filesystem::is_regular_file(std::filesystem::path(std::string(trim_right(name))), ec);
}

int64_t file_size(std::string_view name) {
    std::error_code ec;
    auto p = std::filesystem::path(std::string(trim_right(name)));
    auto n = std::filesystem::file_size(p, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

void remove_file(std::string_view name) {
    std::error_code ec;
    // The error code is dropped, so a caller is not told when a deletion fails. A link is removed
    // itself, not the file it points to.
    std::filesystem::remove(std::filesystem::path(std::string(trim_right(name))), ec);
}

}  // namespace io

namespace io {

namespace {

// The file a name stands for: absolute, with every link of its existing part resolved.
std::filesystem::path target(const std::filesystem::path& p) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(p, ec);
    if (ec) return p;
    std::filesystem::path t = std::filesystem::weakly_canonical(a, ec);
    return ec ? a.lexically_normal() : t;
}

}  // namespace

bool same_file(std::string_view a, std::string_view b) {
    const std::filesystem::path pa(std::string(trim_right(a))), pb(std::string(trim_right(b)));
    // Comparing resolved paths also works for files not yet created; equivalent() adds hard links,
    // but needs existing files.
    if (target(pa) == target(pb)) return true;
    std::error_code ec;
    return std::filesystem::equivalent(pa, pb, ec);
}

bool is_directory(std::string_view name) {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(std::string(trim_right(name))), ec);
}

bool is_device(std::string_view name) {
    std::error_code ec;
    const std::filesystem::file_status s =
        std::filesystem::status(std::filesystem::path(std::string(trim_right(name))), ec);
    return !ec && std::filesystem::exists(s) && !std::filesystem::is_regular_file(s) &&
           !std::filesystem::is_directory(s);
}

bool is_lone_regular_file(std::string_view name) {
    std::error_code ec;
    const std::filesystem::path p(std::string(trim_right(name)));
    // symlink_status() does not follow links, so a link to a regular file is refused here.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(p, ec))) return false;
    const std::uintmax_t links = std::filesystem::hard_link_count(p, ec);
    return !ec && links == 1;
}

}  // namespace io
