#pragma once
// Shared set-up of the constituent-file, initial-condition, step-card and velocity-card tests:
// a scratch directory, captured console, listing and echo channels.

#include <gtest/gtest.h>

#include <string>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/input/getcard.hpp"
#include "test_support.hpp"

namespace input2test {

inline constexpr int LISTING = 3;

using testsupport::card;
using testsupport::code_status;
using testsupport::crlf_text;
using testsupport::Outcome;
using testsupport::outcome_of;

class Input2Test : public testsupport::ScratchTest {
protected:
    Input2Test() : ScratchTest("input2") {}

    void SetUp() override {
        ScratchTest::SetUp();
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
};

}  // namespace input2test
