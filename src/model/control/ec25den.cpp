#include "model/control/ec25den.hpp"

#include <cmath>
#include <cstdint>

#include "io/channels.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blkden.hpp"
#include "model/common/blknod.hpp"

namespace model {
namespace {

// Practical salinity (PSS-78) at 25 deg C of a conductivity ratio r, with the low-salinity
// correction. The coefficients are held as 4-byte reals and widened, as on file.
double salinity_of_ratio(double r) {
    static constexpr float A4[6] = {0.0080f, -0.1692f, 25.3851f, 14.0941f, -7.0261f, 2.7081f};
    static constexpr float B4[6] = {0.0005f, -0.0056f, -0.0066f, -0.0375f, 0.0636f, -0.0144f};
    const double f = 8.606;  // temperature factor of 25 deg C
    double A[6];
    for (int i = 0; i < 6; ++i) A[i] = double(A4[i]) + f * double(B4[i]);
    const double X = 400.0 * r;
    const double Y = 100.0 * r;
    const double sr = std::sqrt(r);
    return A[0] + A[1] * sr + A[2] * r + A[3] * r * sr + A[4] * r * r + A[5] * r * r * sr -
           double(A4[0]) / (1.0 + 1.5 * X + X * X) - f * double(B4[0]) / (1.0 + std::sqrt(Y) + Y * std::sqrt(Y));
}

}  // namespace

void EC25DEN() {
    BLKDEN.IDENSF = 1;
    const int32_t is = BLKCON.ISALIN;
    if (is == 0) return;
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        double e = double(BLKNOD.CONC(is, n));
        if (e < 0.01) {
            io::write_free(io::CONSOLE_OUT, {std::string_view(" ec25 < 0 ")});
            io::write_free(io::CONSOLE_OUT, {std::string_view(" n, ec25 "), n, e});
            e = 0.01;
        }
        const float S = float(salinity_of_ratio(e / 53793.9));
        BLKDEN.DENSR(n) = double(((S - 35.0f) * 0.752f + 23.371f) * 0.001f + 1.0f);
    }
}

void EC25SAL(float E, float& S) { S = float(salinity_of_ratio(double(E) / 53793.9)); }

}  // namespace model
