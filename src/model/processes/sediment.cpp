/*
 * Turns the flow at each wet bottom node into a sand capacity by one of three formulas and leaves
 * it in SNDREL, the target towards which SANDRELX then relaxes the concentration.
 */
#include "model/processes/sediment.hpp"

#include <cmath>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/processes/sandcap.hpp"
#include "model/processes/setvel.hpp"

namespace model {

namespace {

[[noreturn]] void smode_stop() {
    static const io::Format f("/, A");
    io::write(io::CONSOLE_OUT, f, io::Items{std::string_view(" error in specifying smode ")});
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("STOP in SEDIMENT - error in specifying smode")});
    io::stop_code(8100);
}

}  // namespace

void SEDIMENT() {
    Blksnd& s = BLKSND;
    const Blknod& nod = BLKNOD;
    // The porosity is the exchange's constant from the first call on.
    s.SNDW1 = 0.4f;
    const float p = s.SNDW1;
    // Sand's share of the mass of a bed with water-filled pores, which caps every capacity, so it
    // must be set before the formulas run: with p = 0.4 and SGSAND = 2.65 it is 1.59 / 1.99, about
    // 0.80.
    s.SCAPMX = (1.0f - p) * s.SGSAND / (p + (1.0f - p) * s.SGSAND);
    for (int32_t n = 1; n <= BLK1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        if (!(nod.DEP(b) > BLKLOD.DSET)) continue;
        const float u = nod.VEL(1, b), v = nod.VEL(2, b);
        const float U = std::sqrt(u * u + v * v);
        const float h = nod.DEP(n);
        const float nu = s.VISCN(n);
        float ustar = BLKSED.USTAR(b);
        float total = 0.0f;
        // Each formula overwrites ustar and the shared SANDCAP slots, so after the loop SANDCAP
        // holds the classes of the last wet line only.
        switch (s.SMODE) {
            case 1: total = ACKWHT(U, h, nu, ustar); break;
            case 2: total = SANDCAP1(U, h, nu, ustar); break;
            case 3: total = SANDCAP2(U, h, nu, ustar); break;
            default: smode_stop();
        }
        BLKSED.USTAR(b) = ustar;
        // Fraction to ppm, the scale SANDRELX compares with CONC: 0.0005 becomes 500.
        s.SNDREL(b) = total * 1.0e6f;
    }
}

}  // namespace model
