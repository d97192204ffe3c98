/*
 * Helpers for dispersion: a flow direction, a capped coefficient driven by the density gradient,
 * and echo lines reporting low diffusion.
 */
#include "model/solver/diffusion.hpp"

#include <cmath>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blksnd.hpp"
#include "model/input/getcard.hpp"

namespace model {

float flow_angle(float u, float v) {
    if (u == 0.0f && v == 0.0f) return 0.0f;
    float a = std::atan2(v, u);
    // Turns second-quadrant directions by half a circle: (-1, 1) gives 2.356, returned as about
    // -0.785. Negative angles pass unchanged.
    if (a > 1.570795f && a < 4.712385f) a -= 3.14159f;
    return a;
}

float density_gradient_dispersion(int32_t m, float G, float Hp, float ubar) {
    const Blkden& d = BLKDEN;
    float ustar = 0.03f * ubar;
    // In still water this minimum alone keeps the divisor below from being zero.
    if (d.USTAR_MIN(m) > ustar) ustar = d.USTAR_MIN(m);
    const float ri = std::fabs(G * BLKSND.GRAV * Hp * Hp / (ustar * ustar));
    float D = 0.0f;
    // Skipped at ri = 0, where a negative exponent would give infinity and a zero exponent would
    // give 1; D then stays 0 before the cap.
    if (ri > 0.0f) D = ustar * Hp * d.DGA(m) * std::pow(ri, d.DGB(m));
    if (D > d.DGMAX(m)) D = d.DGMAX(m);
    return D;
}

void echo_low_diffusion(int32_t N, float difx) {
    static const io::Format f("A, I5, A, F10.2, A, F10.4");
    io::write(ECHO_CHANNEL, f, io::Items{"  Low diffusion for Elem ", N, "  Time = ", BLK1.TET, " DIFX = ", difx});
}

void echo_low_diffusion(int32_t N, float difa, float difb) {
    static const io::Format f("A, I5, A, F10.2, 2(A, F10.4)");
    io::write(ECHO_CHANNEL, f,
              io::Items{"  Low diffusion for Elem ", N, "  Time = ", BLK1.TET, " DIFA = ", difa, "  DIFB = ", difb});
}

}  // namespace model
