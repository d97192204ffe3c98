#pragma once
// Shared set-up of the cohesive-sediment tests: a scratch directory with a listing open on the
// model's listing channel, captured console, a stop caught in-process, sediment property lines
// and a small surface mesh laid straight into the blocks.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/common/reset.hpp"
#include "test_support.hpp"

namespace sedtest {

/// A line: the id padded to 8 columns, then each field right-justified in 8 columns.
inline std::string line(const std::string& id, const std::vector<std::string>& fields = {}) {
    std::string s = id + std::string(id.size() < 8 ? 8 - id.size() : 0, ' ');
    for (const std::string& f : fields) s += std::string(f.size() < 8 ? 8 - f.size() : 0, ' ') + f;
    return s;
}

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

/// The outcome of a call that may stop.
struct Stopped {
    bool stopped = false;
    int status = 0;
    std::string message;
};

inline Stopped catch_stop(const std::function<void()>& f) {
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

constexpr int LISTING = 61;

class SedimentTest : public ::testing::Test {
protected:
    testsupport::ScratchDir dir{"sediment"};
    std::ostringstream console;

    void SetUp() override {
        dir.enter();
        io::set_console(nullptr, &console);
        io::open(LISTING, "sed.out");
        model::BLK1.LOUT = LISTING;
        model::reset_sediment_properties();
        model::reset_sediment_bed(int32_t(model::MNP));
    }
    void TearDown() override {
        io::close_all();
        io::set_console(nullptr, nullptr);
        model::BLK1.LOUT = 0;
    }
    /// The listing written since the last call (the file is started afresh after reading).
    std::string listing() {
        io::close(LISTING);
        const std::string s = testsupport::read_file(dir.path() / "sed.out");
        io::open(LISTING, "sed.out");
        return s;
    }
};

/// Properties of a three-layer bed: top layer 1100 kg/m3 and 1 mm, mineral 2650, water 1000.
inline void three_layer_properties(float taucd = 0.1f) {
    model::Blksed& s = model::BLKSED;
    s.NLAYT = 3;
    s.TAUCD = taucd;
    s.RHOW = 1000.0f;
    s.RHOSED = 2650.0f;
    s.ERMBOT = 1.0e-4f;
    const float rho[3] = {1100.0f, 1200.0f, 1300.0f};
    const float tau[3] = {0.2f, 0.4f, 0.6f};
    s.DWTOP = (1100.0f - 1000.0f) * 0.001f * 2650.0f / 1650.0f;
    for (int L = 1; L <= 3; ++L) {
        s.RHOL(L) = rho[L - 1];
        s.TAUL(L) = tau[L - 1];
        s.DRYL(L) = (rho[L - 1] - 1000.0f) * 2650.0f / 1650.0f;
        s.THKL(L) = s.DWTOP / s.DRYL(L);
    }
}

/// n surface nodes without nodes below and no elements; DELT and the step.
inline void surface_nodes(int32_t n, float delt = 3600.0f) {
    model::BLK1.NP = model::BLK1.NPSURF = n;
    model::BLK1.NE = 0;
    for (int32_t i = 1; i <= n; ++i) {
        model::BLKNOD.NDEP(i) = 1;
        model::BLKNOD.NBELOW(i) = 0;
    }
    model::BLK1.DELT = delt;
    model::BLK1.ICYC = 2;
    model::BLK1.NPRTF = 1;
    model::BLK1.TET = 1.0f;
}

}  // namespace sedtest
