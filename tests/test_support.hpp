#pragma once
// Shared test helpers: scratch directories, running the program as a subprocess, file text.

#include <filesystem>
#include <string>
#include <vector>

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
/// Runs `program` with `args` in directory `dir`, feeding `input` on standard input.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& dir, const std::string& input = "");

/// Path of a file under tests/data.
std::filesystem::path data_path(const std::string& rel);

}  // namespace testsupport
