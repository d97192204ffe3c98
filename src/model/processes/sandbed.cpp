#include "model/processes/sandbed.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksnd.hpp"
#include "model/common/blktim.hpp"
#include "model/input/listing_heading.hpp"
#include "model/processes/setvel.hpp"

namespace model {

namespace {

/// Deposition time CLDEP h / w_s; 0 when the fall velocity w_s is not positive.
float deposition_time(float h, float ws) { return ws > 1.0e-20f ? BLKSND.CLDEP * h / ws : 0.0f; }

/// Sets the exchange of node b to relax towards K over the time T' = max(DELT, T); a steady
/// step with T = 0 has no time scale and gets no exchange.
void relax(int32_t b, float h, float K, float T) {
    const float Tp = std::max(BLK1.DELT, T);
    BLKSND.SNDSET(b) = Tp > 0.0f ? -h / Tp : 0.0f;
    BLKSND.SNDSRC(b) = Tp > 0.0f ? K * h / Tp : 0.0f;
}

/// The exchange of the wet bottom node b below surface node n, at depth h.
void exchange(int32_t b, float h, float ws, float rhob) {
    Blksnd& s = BLKSND;
    const Blknod& nod = BLKNOD;
    const float delt = BLK1.DELT;
    const float u = nod.VEL(1, b), v = nod.VEL(2, b);
    const float V = std::sqrt(u * u + v * v);
    const float C = nod.CONC(BLKCON.ISAND, b);
    const float q = rhob - C / 1000.0f;
    const float reserve = 0.6f * s.DSAND(1);
    // One sand constituent carries all classes: it relaxes towards the pass-1 total.
    float K = s.SNDREL(b);
    float d = (C - K) / 1000.0f;
    if (d >= 0.0f) {
        relax(b, h, K, deposition_time(h, ws));
        return;
    }
    const float T = V < 1.0e-20f ? delt : s.CLERO * h / V;
    // Without an erosion time (CLERO = 0) a transient step relaxes fully (f = 1); a steady
    // step then has no time scale and exchanges nothing.
    const float f = T > 0.0f ? std::min(1.0f, delt / T) : (delt > 0.0f ? 1.0f : 0.0f);
    d = d * f;
    if ((s.SEDIS(b) - reserve) + h * d / (d + q) < 0.0f) {
        // The bed cannot supply the step's erosion: the capacity drops to what it can, or,
        // with nothing left (or no step to spread it over), the node exchanges nothing.
        const float A = C > 0.0f ? s.SEDIS(b) - std::pow(C / K, 0.3333f) * reserve : 0.0f;
        if (!(A > 0.0f) || f == 0.0f) {
            s.SNDSET(b) = 0.0f;
            s.SNDSRC(b) = 0.0f;
            return;
        }
        // What the bed can supply lowers the capacity; it never raises it.
        K = std::min(K, C + A * q / (f * (A + h)) * 1000.0f);
        s.SNDREL(b) = K;
    }
    relax(b, h, K, T);
}

}  // namespace

void SANDRELX() {
    Blksnd& s = BLKSND;
    Blknod& nod = BLKNOD;
    const Blk1& b1 = BLK1;
    s.SNDW1 = 0.4f;
    const float rhob = s.RHOWS * 0.6f * s.SGSAND;
    const float ws = s.SNDREL(0);
    if (b1.NPSURF < b1.NP) {
        // Deposition only, until the bed nodes below are set.
        for (int32_t n = 1; n <= b1.NP; ++n) relax(n, nod.DEP(n), 0.0f, deposition_time(nod.DEP(n), ws));
    }
    io::write_free(b1.LOUT, io::Items{std::string_view("we must be here!")});
    for (int32_t n = 1; n <= b1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        nod.ISNDR2(n) = s.SNDREL(b);
        const float h = nod.DEP(b);
        if (h <= BLKLOD.DSET) continue;
        exchange(b, h, ws, rhob);
    }
}

void SANDBED() {
    Blksnd& s = BLKSND;
    Blknod& nod = BLKNOD;
    const Blk1& b1 = BLK1;
    const int32_t lout = b1.LOUT;
    const bool print = b1.ICYC % b1.NPRTF == 0;
    if (print) {
        static const io::Format day("/, 5X, '...RESULTS AT DAY', F7.0, '  HOUR', F9.2, '...'");
        static const io::Format head("A, A");
        write_listing_banner(lout);
        write_listing_title(lout);
        io::write(lout, day, io::Items{BLKTIM.DAYOFY, b1.TET});
        io::write(lout, head,
                  io::Items{std::string_view("    N    E/D(OLD)    "),
                            std::string_view("E/D(NEW)      DELBED     ELEVB       THICK      USTAR")});
    }
    static const io::Format line("I5, 6(1X, G11.5)");
    static const io::Format warning(
        "1X, '***WARNING. AT NODE NO. ', I5, ' DEPOSITION OF ', G10.4, ' IS GREATER THAN DEPTH.  TO PREVENT, "
        "REDUCE TIME', /, 1X, 'STEP OR DECREASE DEPOSITION RATE BY REDUCING SETTLING VELOCITY'");
    const float alpha = BLKTIM.ALPHA;
    const float c = (alpha - 1.0f) / alpha;
    const float rhob = (1.0f - s.SNDW1) * 1000.0f * s.SGSAND;
    const int32_t k = BLKCON.ISAND;
    for (int32_t n = 1; n <= b1.NPSURF; ++n) {
        const int32_t b = bottom_node(n);
        const float h = nod.DEP(b);
        // A line without water has no rate per depth: none now, and none to carry to the next
        // step. Shallow lines above it are computed and listed.
        if (h <= 0.0f) {
            nod.ISNDR1(b) = 0.0f;
            s.previous_sand_rate(b) = 0.0f;
            continue;
        }
        const float rnew = (s.SNDSET(b) * nod.CONC(k, b) + s.SNDSRC(b)) / (h * 1000.0f);
        // The first step of a run weights the exchange at its own start.
        const float rold =
            b1.ICYC == 1 ? (s.SNDSET(b) * nod.VOLD(k, b) + s.SNDSRC(b)) / (h * 1000.0f) : s.previous_sand_rate(b);
        const float R = rnew / alpha + c * rold;
        const float x = b1.DELT * R;
        // An erosion of x = rhob would divide by zero: that step changes the bed by nothing.
        const float delta = x < 0.0f ? -h * x / rhob : (rhob - x != 0.0f ? -h * x / (rhob - x) : 0.0f);
        nod.ISNDR1(b) = R * h / rhob;
        if (h - delta <= 0.0f) io::write(lout, warning, io::Items{b, delta});
        s.SEDR(b) += delta;
        s.BEDEL(b) += delta;
        s.SEDIS(b) += delta;
        if (print) io::write(lout, line, io::Items{b, rold, rnew, s.SEDR(b), s.BEDEL(b), s.SEDIS(b), BLKSED.USTAR(b)});
        s.previous_sand_rate(b) = rnew;
    }
}

}  // namespace model
