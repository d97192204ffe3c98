/*
 * Adds the PELO inflows to the element inflow and load tables as rates per unit of volume. The
 * data set is read once per run, and each later call works from QPELO as it stands. The sums are
 * added to what EINFL and ELLOAD already hold, so a second call on the same sums would count the
 * inflows twice.
 */
#include "model/control/update_pelo_torveq.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/common/param.hpp"
#include "model/common/pelo_input.hpp"
#include "model/control/read_pelo_torveq.hpp"

namespace model {

namespace {

[[noreturn]] void zero_volume(int32_t e) {
    static const io::Format which("A, 2I5");
    io::write_free(io::CONSOLE_OUT, {std::string_view(" Volume of Inflow Element is zero ")});
    io::write(io::CONSOLE_OUT, which, {std::string_view(" Element, Imat = "), e, BLKNOD.IMAT(e)});
    io::stop_text_error(" UPDATE_PELO_TORVEQ ");
}

}  // namespace

void UPDATE_PELO_TORVEQ() {
    static const io::Format empty("1X");
    static const io::Format title("A, F10.3");
    static const io::Format text("A");
    static const io::Format row("I10, 3F10.2");
    if (PELO_INPUT.data_set_read == 0) {
        READ_PELO_TORVEQ();
        PELO_INPUT.data_set_read = 1;
    }
    const int32_t lout = BLK1.LOUT;
    io::write(lout, empty);
    // The number of the title line has no quantity of its own: it is always 0.
    io::write(lout, title, {std::string_view("    PELO for "), 0.0f});
    io::write(lout, empty);
    io::write(lout, text, {std::string_view("   Element      Flow      Conc      Load")});

    const int32_t ne = std::clamp<int32_t>(BLK1.NE, 0, int32_t(MEL));
    const int32_t nqal = std::clamp<int32_t>(BLK1.NQAL, 0, int32_t(MQL));
    for (int32_t e = 1; e <= ne; ++e) {
        const float q = BLKTIM.QPELO(e, 0);
        // Negative flows are passed over here as well, and the volume is tested only for elements
        // with an inflow.
        if (q <= 1.0e-5f) continue;
        const float v = BLKLOD.AREA2(e);
        if (v <= 0.01f) zero_volume(e);
        // With q 2, a concentration of 30 and v 1000 the load grows by 0.06 and EINFL by 0.002;
        // the listing shows the undivided load, 60.
        for (int32_t k = 1; k <= nqal; ++k) BLKLOD.ELLOAD(e, k) += (BLKTIM.QPELO(e, k) * q) / v;
        BLKLOD.EINFL(e) += q / v;
        io::write(lout, row, {e, q, BLKTIM.QPELO(e, 1), q * BLKTIM.QPELO(e, 1)});
    }
}

}  // namespace model
