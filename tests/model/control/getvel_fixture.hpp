#pragma once
// Set-up of the velocity-input tests: the blocks GETVEL reads for a small mesh, cards in the
// look-ahead buffer and the control file, velocity files written by an independent writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input2_fixture.hpp"
#include "io/binary.hpp"
#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blktim.hpp"
#include "model/common/blkxyz.hpp"
#include "test_support.hpp"

namespace getveltest {

inline constexpr int CONTROL = 2;
inline constexpr int VELOCITY = 65;

/// Runs the independent writer velfile_write.py (its usage line says what it writes).
inline void python_velocity_file(const std::string& name, const std::string& layout, const std::string& framing,
                                 const std::string& year, int np, int ne, const std::vector<std::string>& times) {
    std::vector<std::string> args = {std::string(VORDELMAX_SOURCE_DIR) + "/tests/model/control/velfile_write.py",
                                     name,
                                     layout,
                                     framing,
                                     year,
                                     std::to_string(np),
                                     std::to_string(ne)};
    args.insert(args.end(), times.begin(), times.end());
    const testsupport::RunResult r = testsupport::run_program(VORDELMAX_PYTHON, args, ".");
    ASSERT_EQ(r.status, 0) << r.err;
}

/// The value velfile_write.py gives field k of node n in record r (from 0).
inline float written(int r, int n, int k) { return float(1000 * (r + 1) + 10 * n + k); }

/// One short-layout record with the year, built with the project's byte writer: node n has
/// velocity (u[n-1], v[n-1]), depth d, level 0 and rate 0.
inline std::vector<uint8_t> short_record(float T, int32_t year, const std::vector<float>& u,
                                         const std::vector<float>& v, float d) {
    io::ByteWriter w;
    const int32_t np = int32_t(u.size());
    w.r4(T).i4(np).i4(year);
    for (int32_t n = 0; n < np; ++n) w.r4(u[std::size_t(n)]).r4(v[std::size_t(n)]).r4(d);
    for (int32_t n = 0; n < 2 * np; ++n) w.r4(0.0f);
    return w.bytes();
}

/// Raw stream of records (a "VELBNFIL" file).
inline void write_raw_file(const std::string& name, const std::vector<std::vector<uint8_t>>& records) {
    std::string bytes;
    for (const auto& r : records) bytes.append(r.begin(), r.end());
    testsupport::write_file(name, bytes);
}

class GetvelTest : public input2test::Input2Test {
protected:
    void SetUp() override {
        Input2Test::SetUp();
        init_blocks();
    }
    void init_blocks() {
        using namespace model;
        Blk1& b = BLK1;
        b.NP = 4;
        b.NPSURF = 4;
        b.NQAL = 2;
        b.ICTL = CONTROL;
        b.MBAND = -1;
        b.ICYC = 0;
        b.IVEL = 0;
        b.USCL = b.VSCL = b.WSCL = b.ZSCL = 1.0f;
        b.VMIN = b.VPOWER = 1.0f;
        b.ELEV = 1.0f;
        b.ITAUTO = b.ISAUTO = 0;
        b.TCORR = 0.0f;
        b.TEND = 1.0E10f;
        b.TET = 0.0f;
        b.DELT = 0.0f;
        b.ALTM = 0.0f;
        BLKTIM.DAYOFY = 1.0f;
        BLKTIM.IYR = 2003;
        BLKTIM.ALPHA = 2.0f;
        BLKCON.ITEMP = BLKCON.ISALIN = 0;
        BLKCON.NPASS = 1;
        BLKCON.IPASSK.fill(1);
        BLKSAV.ISAV(1) = -1;
        BLKSAV.ISAVA(1) = 1;
        BLKSAV.IRESL(1) = 0;
        BLKNOD.VEL.fill(0.0f);
        BLKNOD.DEP.fill(0.0f);
        BLKNOD.DEPFAC.fill(9.0f);
        BLKNOD.DEPFC2.fill(0.0f);
        BLKNOD.X3.fill(9.0f);
        BLKNOD.ALFA.fill(9.0f);
        BLKNOD.CONC.fill(0.0f);
        BLKNOD.NBELOW.fill(0);
        BLKNOD.NDEP.fill(1);
        BLKNOD.AO.fill(0.0f);
        BLKCHR.CNAME.fill(std::string(8, ' '));
    }
    void next_case() {
        open_outputs();
        init_blocks();
    }
    /// Puts the first card into the look-ahead buffer, the rest into the control file.
    void cards(const std::string& first, const std::string& rest) {
        model::BLKCHR.CARDID = (first + std::string(80, ' ')).substr(0, 8);
        model::BLKCHR.CARDBUF = (first + std::string(80, ' ')).substr(8, 72);
        open_input(CONTROL, "w0.txt", rest);
    }
    /// One surface node over a column of three nodes at relative heights 1, 0.5, 0 above the
    /// bed (z 2, 0, -2 under ELEV 2, bed at -2).
    void one_column() {
        using namespace model;
        BLK1.NP = 3;
        BLK1.NPSURF = 1;
        BLK1.ELEV = 2.0f;
        BLKNOD.NBELOW(1) = 1;
        BLKNOD.NDEP(1) = 3;
        BLKNOD.AO.fill(-2.0f);
        BLKXYZ.ZNODE(1) = 2.0;
        BLKXYZ.ZNODE(2) = 0.0;
        BLKXYZ.ZNODE(3) = -2.0;
    }
    /// Simpson's rule over that column for VEL(i, .): the depth average.
    static float column_mean(int i) {
        using model::BLKNOD;
        return (BLKNOD.VEL(i, 3) + 4.0f * BLKNOD.VEL(i, 2) + BLKNOD.VEL(i, 1)) / 6.0f;
    }
    /// Opens a velocity file as FILE does: framed for "VELFIL", raw for "VELBNFIL".
    void open_velocity(const std::string& name, bool framed) {
        io::open(VELOCITY, name, io::Status::Unknown, framed ? io::Form::Unformatted : io::Form::Binary);
        model::BLK1.IVEL = VELOCITY;
    }
    /// One step of the model clock: DELT seconds, the step's hour TET.
    void step(int32_t icyc, float tet, float delt = 3600.0f) {
        model::BLK1.ICYC = icyc;
        model::BLK1.TET = tet;
        model::BLK1.DELT = delt;
        model::BLK1.ALTM = delt != 0.0f ? model::BLKTIM.ALPHA / delt : 0.0f;
    }
};

}  // namespace getveltest
