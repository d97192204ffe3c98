// Short-wave heating rate at a depth.
#include <gtest/gtest.h>

#include <cmath>

#include "coef_fixture.hpp"
#include "model/solver/swheat.hpp"

namespace {

using namespace coeftest;

TEST(Swheat, HeatingRateInBothUnitSystems) {
    // 60 % of the step's short-wave energy, attenuated by exp(-EXTSOL z), over the heat capacity
    // of a cubic metre (metric) or of a cubic foot in degrees Fahrenheit (English), per second of
    // the step (a day for a steady step). Material codes above 90 use their type less 90.
    struct Case {
        int32_t imat;
        int32_t metsw;
        float delt;
        double expected;
    };
    const double q = 0.6 * 1000.0 * std::exp(-0.5 * 2.0);
    const Case cases[] = {
        {5, 1, 3600.0f, q / (4178.127 * 3600.0)},
        {95, 1, 0.0f, q / (4178.127 * 86400.0)},
        {105, 0, 3600.0f, q / 3.2808 / 62.4 / 3600.0 / 1.8},
    };
    for (const Case& c : cases) {
        reset_state(1);
        BLKTIM.SOLARQ(5) = 1000.0f;
        BLKCON.EXTSOL = 0.5f;
        BLKTIM.METSW = c.metsw;
        BLK1.DELT = c.delt;
        BLKNOD.IMAT(3) = c.imat;
        EXPECT_NEAR(model::SWHEAT(3, 2.0f), c.expected, 1e-6 * c.expected) << c.imat;
    }
}

}  // namespace
