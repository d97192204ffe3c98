/*
 * Builds the wedge's points and weights from tabulated one-dimensional rules, with i stepping
 * through zeta, j across the triangle and k along eta.
 */
#include "model/solver/wedgegp.hpp"

#include "model/common/blkshp3.hpp"

namespace model {

void WEDGEGP() {
    static constexpr double Z[4] = {0.861136311594053, 0.339981043584856, -0.339981043584856, -0.861136311594053};
    static constexpr double C[4] = {0.347854845137454, 0.652145154862546, 0.652145154862546, 0.347854845137454};
    static constexpr double E[4] = {0.139759864343781, 0.416409567631083, 0.723156986361876, 0.942895803885482};
    static constexpr double D[4] = {0.0311809709500081, 0.129847547608232, 0.203464568010271, 0.135506913431488};
    BlkShp3& s = BLKSHP3;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                // 1-based index with k fastest: i = 1, j = 2, k = 3 gives 16 + 8 + 3 + 1 = 28.
                const long p = 16 * i + 4 * j + k + 1;
                s.WEDXI(p) = float(1.0 - E[j]);
                s.WEDETA(p) = float(E[j] * Z[k]);
                s.WEDZET(p) = float(Z[i]);
                // C sums to 2 and D to 0.5, so the factor 0.5 brings the total to 1.
                s.WEDWT(p) = float(0.5 * C[i] * D[j] * C[k]);
            }
}

}  // namespace model
