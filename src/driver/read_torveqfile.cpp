#include "driver/read_torveqfile.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "io/upcase.hpp"

namespace driver {

namespace {

constexpr std::size_t HEADER_BYTES = 1000;
constexpr std::size_t STEP_HEAD_BYTES = 16;
constexpr int32_t MAX_QUAL = 12;
constexpr int32_t MAX_NODES = 100000;
constexpr std::string_view PAUSE_PROMPT = "PAUSE - PRESS ENTER TO CONTINUE";

[[noreturn]] void no_results(std::string_view name) {
    io::write_free(io::CONSOLE_OUT, {std::string_view("Result File not found or empty")});
    io::write_free(io::CONSOLE_OUT, {std::string_view("File="), name});
    io::write_free(io::CONSOLE_OUT, {std::string_view("read_torveqfile")});
    io::pause(PAUSE_PROMPT);
    io::stop_code(9);
}

// The constituent count from the header's columns 61-70 (2I5, the second); the header's names
// and units are not used.
void read_header(const std::vector<uint8_t>& bytes, Results& res) {
    static const io::Format counts("2I5");
    const std::string text(bytes.begin(), bytes.end());
    int32_t first = 0;
    io::read_text(std::string_view(text).substr(60, 10), counts, {&first, &res.NQ});
}

}  // namespace

int64_t FILESIZE(std::string_view NAME) {
    const int64_t size = io::file_size(NAME);
    return size < 0 ? 0 : size;
}

void read_torveqfile(Results& res) { read_results_file("w0.brs", res); }

void read_results_file(std::string_view name, Results& res) {
    const int64_t size = FILESIZE(name);
    if (size < 1) no_results(name);
    io::open(RESULTS_READ_CHANNEL, name, io::Status::Old, io::Form::Binary);
    // Header probe. A file shorter than a header cannot hold one.
    std::size_t offset = 0;
    if (size >= int64_t(HEADER_BYTES)) {
        std::vector<uint8_t> head = io::read_raw(RESULTS_READ_CHANNEL, HEADER_BYTES);
        std::string magic(head.begin(), head.begin() + 3);
        io::UPCASE(magic);
        if (magic == "ZUM") {
            read_header(head, res);
            offset = HEADER_BYTES;
        }
        io::rewind(RESULTS_READ_CHANNEL);
        if (offset > 0) io::read_raw(RESULTS_READ_CHANNEL, offset);
    }
    // Without a complete step head there is no first step to read.
    if (size - int64_t(offset) < int64_t(STEP_HEAD_BYTES)) {
        io::close(RESULTS_READ_CHANNEL);
        no_results(name);
    }
    std::vector<uint8_t> step = io::read_raw(RESULTS_READ_CHANNEL, STEP_HEAD_BYTES);
    io::ByteReader head(step, RESULTS_READ_CHANNEL, name);
    head.r4();  // time
    const int32_t count = head.i4();
    const int32_t np = head.i4();
    if (offset == 0) res.NQ = count;
    res.NPR = np;
    if (res.NQ > MAX_QUAL || res.NPR > MAX_NODES || res.NQ < 0 || res.NPR < 0) {
        io::close(RESULTS_READ_CHANNEL);
        io::write_free(io::CONSOLE_OUT, {std::string_view("Number of allowable constituents or nodes exceeded")});
        io::pause(PAUSE_PROMPT);
        io::stop_code(11);
    }
    // A table of the same shape as the last one is filled anew in its own room.
    if (res.CRES.rows() != res.NPR || res.CRES.cols() != res.NQ) res.CRES = Table<float>(res.NPR, res.NQ, 0.0f);
    // The constituent arrays follow one another; the file may end early (the rest is 0).
    const std::size_t wanted = std::size_t(res.NPR) * std::size_t(res.NQ);
    const std::size_t held = std::size_t(size - int64_t(offset) - int64_t(STEP_HEAD_BYTES)) / 4;
    const std::size_t n = std::min(wanted, held);
    float* const values = res.CRES.column(1);
    if (n > 0) io::read_raw_r4s(RESULTS_READ_CHANNEL, values, n);
    if (wanted > n) std::fill(values + n, values + wanted, 0.0f);
    io::close(RESULTS_READ_CHANNEL);
}

}  // namespace driver
