#pragma once
// Helpers of the driver tests: console capture, grid files.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "model/mesh/geomfile.hpp"
#include "test_support.hpp"

namespace drvtest {

/// Captures the console while it lives; console input reads `input`.
class Console {
public:
    explicit Console(const std::string& input = "") : in_(input) { io::set_console(&in_, &out_); }
    ~Console() { io::set_console(nullptr, nullptr); }
    std::string text() const { return out_.str(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream s(out_.str());
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }

private:
    std::istringstream in_;
    std::ostringstream out_;
};

/// Lines of a text, each without its LF or CR LF.
inline std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

/// The message of the driver's error report that ends `lines`, its free-format continuation
/// lines joined ("no error report" when there is none).
inline std::string error_message(const std::vector<std::string>& lines) {
    const auto head = std::find(lines.rbegin(), lines.rend(), " ********** ERROR **********");
    if (head == lines.rend()) return "no error report";
    std::string m;
    for (auto l = head.base(); l != lines.end(); ++l) m += l->substr(1);
    return m;
}

inline std::string bytes_text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

/// A grid of nodes only (elements are not the driver's concern): node n at (x[n-1], y[n-1]),
/// `ne` elements with node 1 everywhere.
inline model::GeomFile grid(model::GeomLayout layout, const std::vector<double>& x, const std::vector<double>& y,
                            int ne = 1) {
    model::GeomFile f;
    f.layout = layout;
    for (std::size_t n = 0; n < x.size(); ++n) {
        f.mesh.nodes.push_back({x[n], y[n], 0.5f, -3.0f});
        if (layout != model::GeomLayout::Regular) f.mesh.widths.push_back({1, 2, 3, 4});
    }
    for (int e = 0; e < ne; ++e) {
        model::GeomElement el;
        el.NOP = {1, 1, 1, 0, 0, 0, 0, 0};
        el.IMAT = 1;
        el.ELORD = e + 1;
        f.mesh.elements.push_back(el);
    }
    return f;
}

/// A test in a scratch directory of its own with the driver's log open on channel LOG as
/// "run.log".
class LoggedDir : public ::testing::Test {
protected:
    static constexpr int LOG = 9;
    explicit LoggedDir(const std::string& tag) : dir(tag) {}
    void SetUp() override {
        dir.enter();
        io::open(LOG, "run.log", io::Status::Unknown, io::Form::Text);
    }
    void TearDown() override { io::close_all(); }
    /// Closes the log and returns its lines.
    std::vector<std::string> log_lines() {
        io::close(LOG);
        return testsupport::crlf_lines(testsupport::read_file("run.log"));
    }
    testsupport::ScratchDir dir;
};

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    testsupport::write_file(path, bytes_text(b));
}

}  // namespace drvtest
