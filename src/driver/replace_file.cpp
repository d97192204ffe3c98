#include "driver/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/platform.hpp"

namespace driver {

namespace fs = std::filesystem;

namespace {

// The file a name stands for: absolute, with every link of its existing part resolved.
fs::path target(std::string_view name) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(name), ec);
    if (ec) return fs::path(name);
    fs::path t = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : t;
}

std::string reason(int err) { return std::strerror(err); }

// Writes every byte to fd; false with errno set on failure.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// A device, pipe or socket cannot be replaced by a rename: its bytes are written in place.
std::string write_in_place(const fs::path& t, std::string_view bytes) {
    const int fd = ::open(t.c_str(), O_WRONLY);
    if (fd < 0) return reason(errno);
    const bool written = write_all(fd, bytes);
    const int err = errno;
    if (::close(fd) != 0 && written) return reason(errno);
    return written ? "" : reason(err);
}

// Permissions for the new file: the old file's, or those a newly created file would get.
mode_t new_mode(const fs::path& t) {
    struct stat st {};
    if (::stat(t.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string replace_fault(std::string_view name) {
    const fs::path t = target(name);
    std::error_code ec;
    const fs::file_status st = fs::status(t, ec);
    if (fs::is_directory(st)) return reason(EISDIR);
    if (fs::exists(st)) {
        if (::access(t.c_str(), W_OK) != 0) return reason(errno);
        if (!fs::is_regular_file(st)) return "";
    }
    const fs::path dir = t.parent_path();
    const fs::file_status ds = fs::status(dir, ec);
    if (!fs::exists(ds)) return reason(ENOENT);
    if (!fs::is_directory(ds)) return reason(ENOTDIR);
    // A new file must be possible there: make one and take it away again.
    std::string probe = (dir / ".vordelmax.XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return reason(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

std::string open_fault(std::string_view name) {
    const int fd = ::open(std::string(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return reason(errno);
    ::close(fd);
    return "";
}

std::string replace_file(std::string_view name, std::string_view bytes) {
    const fs::path t = target(name);
    std::error_code ec;
    const fs::file_status st = fs::status(t, ec);
    if (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st)) return write_in_place(t, bytes);

    std::string leaf(".");
    leaf.append(t.filename().string()).append(".XXXXXX");
    std::string temp = (t.parent_path() / leaf).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return reason(errno);
    int err = 0;
    if (::fchmod(fd, new_mode(t)) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), t.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return reason(err);
    }
    return "";
}

bool same_file(std::string_view a, std::string_view b) { return io::same_file(a, b); }

}  // namespace driver
