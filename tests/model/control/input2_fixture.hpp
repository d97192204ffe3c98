#pragma once
// Shared set-up of the constituent-file, initial-condition, step-card and velocity-card tests:
// a scratch directory, captured console, listing and echo channels, card-text helpers.

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/getcard.hpp"
#include "test_support.hpp"

namespace input2test {

inline constexpr int LISTING = 3;

/// Lines joined with CR LF, as the model's text files hold them.
inline std::string text_lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

/// A card: the id padded to 8 columns, then each field right-justified in 8 columns.
inline std::string card(const std::string& id, std::initializer_list<std::string> fields = {}) {
    std::string s = id + std::string(id.size() < 8 ? 8 - id.size() : 0, ' ');
    for (const std::string& f : fields) s += std::string(f.size() < 8 ? 8 - f.size() : 0, ' ') + f;
    return s;
}

/// The outcome of a run that is expected to stop.
struct Stopped {
    bool stopped = false;
    int status = 0;
    std::string message;
};

class Input2Test : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"input2"};
    std::ostringstream console;

    void SetUp() override {
        dir.enter();
        io::set_console(nullptr, &console);
        open_outputs();
    }
    /// Closes every channel and starts a fresh listing, echo file and console capture (for the
    /// next case of a table).
    void open_outputs() {
        io::close_all();
        console.str("");
        model::BLK1.LOUT = LISTING;
        io::open(LISTING, "listing.txt");
        io::open(model::ECHO_CHANNEL, "echo.txt");
    }
    void TearDown() override {
        io::close_all();
        io::set_console(nullptr, nullptr);
    }

    /// Opens `text` as the file `name` on `channel` for reading.
    void open_input(int channel, const std::string& name, const std::string& text) {
        testsupport::write_file(name, text);
        io::open(channel, name, io::Status::Old, io::Form::Text);
    }

    /// What the console received, line ends as LF.
    std::string console_text() const {
        std::string s = console.str();
        std::erase(s, '\r');
        return s;
    }

    std::string listing() {
        io::close(LISTING);
        return testsupport::read_file("listing.txt");
    }
    std::string echo() {
        io::close(model::ECHO_CHANNEL);
        return testsupport::read_file("echo.txt");
    }

    template <class F>
    Stopped expect_stop(F&& f) {
        Stopped s;
        try {
            f();
        } catch (const io::Stop& e) {
            s.stopped = true;
            s.status = e.status;
            s.message = e.message;
        }
        return s;
    }
};

}  // namespace input2test
