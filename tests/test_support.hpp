#pragma once
// Shared test helpers: scratch directories, running the program as a subprocess, file text,
// stops caught in-process, card images and CR LF text.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "io/stop.hpp"

namespace testsupport {

/// A fresh empty directory under the system's temporary directory, removed at destruction.
/// While it lives (and `enter` was called) it is the current directory.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    const std::filesystem::path& path() const { return path_; }
    void enter();

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool entered_ = false;
};

/// A named pipe at `path` that never ends: a thread of its own writes zero bytes into it for as
/// long as a reader holds it open, so a reader that does not bound what it takes never
/// returns. Made in the test's folder, it stands for an endless device without naming one.
/// The reader must have closed it before the pipe is destroyed.
class EndlessPipe {
public:
    explicit EndlessPipe(std::filesystem::path path);
    ~EndlessPipe();
    EndlessPipe(const EndlessPipe&) = delete;
    EndlessPipe& operator=(const EndlessPipe&) = delete;

private:
    std::filesystem::path path_;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

/// A test that runs in a scratch directory of its own (the current directory meanwhile) with
/// the console captured; every channel is closed after it.
class ScratchTest : public ::testing::Test {
protected:
    explicit ScratchTest(const std::string& tag) : dir(tag) {}
    void SetUp() override;
    void TearDown() override;
    ScratchDir dir;
    std::istringstream console_in;  ///< console input (empty: end of input)
    std::ostringstream console;     ///< what the run writes on the console
};

/// Whole contents of a file as bytes in a string ("" when missing).
std::string read_file(const std::filesystem::path& p);
/// Writes a string to a file as it stands.
void write_file(const std::filesystem::path& p, const std::string& bytes);

/// Result of a subprocess run.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
/// Runs `program` with `args` in directory `dir`, feeding `input` on standard input. With
/// `file_size_limit` of 0 or more, the program runs with that limit on the size of every file
/// it writes (RLIMIT_FSIZE, the signal SIGXFSZ ignored: a write past it fails with EFBIG);
/// the captures of its console streams are files under the same limit.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& dir, const std::string& input = "", long long file_size_limit = -1);

/// Sets a limit on the size of the files this process writes (the signal SIGXFSZ ignored, so a
/// write past it fails with EFBIG) for the lifetime of the object; the earlier limit after.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long soft_ = 0, hard_ = 0;
    void (*handler_)(int) = nullptr;
};

/// Whether the tests run under a sanitizer (address or thread), whose run-time starts threads
/// of its own and reserves address space.
constexpr bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

/// Path of a file under tests/data.
std::filesystem::path data_path(const std::string& rel);

/// How a call that may end the run ended.
struct Outcome {
    bool stopped = false;  ///< it ended with a stop
    int status = -1;       ///< the stop's exit status; -1 (no exit status) when the call returned
    std::string message;   ///< the stop's message
    bool operator==(const Outcome&) const = default;
};

/// Runs `f` and catches the stop that may end it.
template <class F>
Outcome outcome_of(F&& f) {
    Outcome o;
    try {
        std::forward<F>(f)();
    } catch (const io::Stop& s) {
        o.stopped = true;
        o.status = s.status;
        o.message = s.message;
    }
    return o;
}

/// Exit status of a stop with the numeric code `code`.
int code_status(int code);

/// A card image: the id padded to 8 columns, then each field right-justified in 8 columns.
std::string card(std::string_view id, const std::vector<std::string>& fields = {});

/// The lines as a text file holds them, each one ended by CR LF.
std::string crlf_text(const std::vector<std::string>& lines);
/// The lines of a text file written with CR LF line ends (a test failure on a line without).
std::vector<std::string> crlf_lines(const std::string& bytes);

/// A listing without its timing lines (those holding "TIME IN"), whose figures differ from run
/// to run.
std::string without_timing_lines(const std::string& listing);

}  // namespace testsupport
