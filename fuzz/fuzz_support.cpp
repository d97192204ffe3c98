/*
 * Gives each input a repeatable run inside one long-lived process: one scratch directory is
 * entered once, files are overwritten per input, and channels and console are reset after a run.
 * enter_scratch has to come before write, whose names are relative to the current directory.
 */
#include "fuzz_support.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

namespace fuzzsupport {

namespace fs = std::filesystem;

namespace {

fs::path& scratch() {
    static fs::path p;
    return p;
}

void remove_scratch() {
    std::error_code ec;
    // Steps out of the directory before deleting it; the error_code overloads keep this exit
    // handler from throwing on a filesystem error.
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(scratch(), ec);
}

}  // namespace

void enter_scratch() {
    if (!scratch().empty()) return;
    std::string tmpl = (fs::temp_directory_path() / "vordelmax-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    scratch() = tmpl;
    fs::current_path(scratch());
    std::atexit(remove_scratch);
    io::set_numerical_mode();
}

std::string_view text(const uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

bool names_outside(const uint8_t* data, std::size_t size) {
    return text(data, size).find('/') != std::string_view::npos;
}

void write(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void write(const std::string& name, const uint8_t* data, std::size_t size) { write(name, text(data, size)); }

void run(const std::function<void()>& f) {
    std::istringstream in;
    std::ostringstream out;
    io::set_console(&in, &out);
    try {
        f();
    } catch (const io::Stop&) {
        // Every way the program ends a run: an answer, not a finding.
    }
    // Reached after a normal return or a Stop, so channel numbers are free for the next input.
    io::close_all();
    io::set_console(nullptr, nullptr);
}

}  // namespace fuzzsupport
