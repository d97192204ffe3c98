// COEF2's tuned body (vector lanes) against its reference body, bit for bit, over a table of
// element set-ups: one row for each branch that the tuned body takes differently or separately,
// each on a curved six-node triangle and a curved eight-node quadrilateral. Every body runs on the
// same global data, set up afresh, and every array COEF2 writes is compared as bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coef_fixture.hpp"
#include "io/channels.hpp"
#include "model/common/blkbed.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blkshp2.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/parallel/coef2_lanes.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "test_support.hpp"
#include "tuned_paths.hpp"

namespace {

using namespace coeftest;

constexpr int32_t ELEM = 7;  // the element under test (its nodes numbered out of order)

// The element: its global nodes in element order (corners first of each side, counter-clockwise,
// a mid-side node after the corner at which its side begins) and their coordinates.
struct Shape {
    const char* name;
    std::vector<int32_t> nodes;
    std::vector<double> x, y;
    int32_t ncn() const { return int32_t(nodes.size()); }
};

// A triangle and a quadrilateral some 120 m across, their mid-side nodes off the chords.
const Shape TRIANGLE{"triangle",
                     {23, 41, 9, 57, 14, 33},
                     {5000.0, 5059.6, 5120.0, 5081.7, 5040.0, 5018.5},
                     {3000.0, 2989.5, 2985.0, 3048.6, 3110.0, 3055.6}};
const Shape QUAD{"quadrilateral",
                 {23, 41, 9, 57, 14, 33, 70, 5},
                 {5000.0, 5075.0, 5150.0, 5158.0, 5160.0, 5074.0, 4990.0, 4993.0},
                 {3000.0, 3002.0, 3010.0, 3071.0, 3130.0, 3128.0, 3120.0, 3059.0}};

// Calls f(j, n) for local node j (0-based) and its global node n.
template <class F>
void each_node(const Shape& s, F&& f) {
    for (int32_t j = 0; j < s.ncn(); ++j) f(j, s.nodes[std::size_t(j)]);
}

// The blocks a row sets beyond what reset_state restores, kept from before the test and put
// back after it.
class SavedBlocks {
public:
    SavedBlocks()
        : b1_(std::make_unique<Blk1>(BLK1)),
          tim_(std::make_unique<Blktim>(BLKTIM)),
          con_(std::make_unique<Blkcon>(BLKCON)),
          bed_(std::make_unique<Blkbed>(BLKBED)),
          snd_(std::make_unique<Blksnd>(BLKSND)),
          sed_(std::make_unique<Blksed>(BLKSED)) {}
    ~SavedBlocks() {
        reset_state();
        BLK1 = *b1_;
        BLKTIM = *tim_;
        BLKCON = *con_;
        BLKBED = *bed_;
        BLKSND = *snd_;
        BLKSED = *sed_;
    }
    SavedBlocks(const SavedBlocks&) = delete;
    SavedBlocks& operator=(const SavedBlocks&) = delete;

private:
    std::unique_ptr<Blk1> b1_;
    std::unique_ptr<Blktim> tim_;
    std::unique_ptr<Blkcon> con_;
    std::unique_ptr<Blkbed> bed_;
    std::unique_ptr<Blksnd> snd_;
    std::unique_ptr<Blksed> sed_;
};

// What the rows set beyond what reset_state restores, back to none: the positions of the
// constituents, the kinetic constants, the met data and the sediment exchange at the nodes.
void clear_row_settings() {
    Blkcon& con = BLKCON;
    for (int32_t* position :
         {&con.IBOD, &con.IORGN, &con.INH3, &con.INO2, &con.INO3, &con.IORGP, &con.IPO4, &con.IALG, &con.ICOLIF})
        *position = 0;
    con.THDOB.fill(1.0f);
    con.THNIT.fill(1.0f);
    con.THPHO.fill(1.0f);
    con.THALG.fill(1.0f);
    con.THCOL.fill(1.0f);
    con.EXTALG.fill(0.0f);
    con.ALPHA14.fill(0.0f);
    con.IREAER = 0;
    con.XKLMIN = con.ALPH5 = con.ALPH6 = con.ALPH0 = con.XKNIT = con.XKL = con.XKN = con.XKP = con.EXTSOL = 0.0f;
    BLK1.T90DARK.fill(0.0f);
    BLK1.EXTTYP.fill(0.0f);
    BLK1.COLLIT.fill(0.0f);
    BLK1.ALGEXT.fill(0.0f);
    Blktim& tim = BLKTIM;
    tim.METSW = 0;
    tim.LHEAT = 0;
    tim.DAYLEN = 0.0f;
    for (auto* table : {&tim.AE, &tim.BE, &tim.WIND, &tim.DRYBULB, &tim.VAPRPRES, &tim.SOLARQ, &tim.ATMLWQ, &tim.ATMPR})
        table->fill(0.0f);
    for (int32_t n = 1; n <= NODES; ++n) {
        BLKSED.VDEPR(n) = BLKSED.ERATE1(n) = BLKSED.ERATE2(n) = 0.0f;
        BLKSND.SNDSET(n) = BLKSND.SNDSRC(n) = 0.0f;
    }
}

// The base set-up: the station-weights program's (nqal conservative tracers in one pass, no
// flow, IDIFF 2, INOTR 1, ICNSV 0, no density gradient) on element ELEM with every nodal value
// set and varying. The slots past nqal, the element matrix and right-hand sides outside the
// element and the masses past NQAL hold markers, so a read or a write outside the element's
// values shows in the bits.
void base(const Shape& s, int32_t nqal) {
    reset_state(nqal);
    clear_row_settings();
    for (int32_t n = 1; n <= NODES; ++n) BLKNOD.NBC(n) = 1 + (37 * n) % 113;  // equations in another order
    each_node(s, [&](int32_t j, int32_t n) {
        set_node(n, s.x[std::size_t(j)], s.y[std::size_t(j)]);
        BLKNOD.DEP(n) = 2.0f + 0.15f * float(j);
        BLKNOD.AO(n) = -1.5f + 0.08f * float(j) - 0.01f * float(j * j);
        BLKNOD.DEPFAC(n) = 0.001f * float(j + 1);
        BLKNOD.DEPFC2(n) = 0.0015f * float(j + 1) - 0.0002f * float(j * j);
        BLKDEN.UAVG(n) = 0.3f + 0.02f * float(j);
        for (int32_t k = 1; k <= 20; ++k) {
            const float fk = float(k), fj = float(j);
            if (k <= nqal) {
                BLKNOD.CONC(k, n) = 1.0f + 0.3f * fk + 0.17f * fj + 0.05f * fk * fj * fj / 8.0f;
                BLKNOD.VDOT(k, n) = 0.01f * (fk - 2.0f * fj);
                BLKNOD.CONB(k, n) = 0.5f + 0.1f * fk + 0.2f * fj;
            } else {
                BLKNOD.CONC(k, n) = 50.0f + fk;
                BLKNOD.VDOT(k, n) = -3.0f * fk;
                BLKNOD.CONB(k, n) = 70.0f + fk;
                BLKSAV.VWGT(k, n) = 0.37f;
            }
        }
    });
    set_element(ELEM, s.nodes);
    for (int32_t k = nqal + 1; k <= 20; ++k) {
        BLKLOD.EMASS(ELEM, k) = 99.0 + k;
        BLKLOD.ELLOAD(ELEM, k) = 5.0f;
        BLKLOD.EVOL(ELEM, k) = 6.0f;
    }
    BLKEST.ESTIFM.fill(7.0f);
    BLKEST.F.fill(-7.0f);
}

// The settings of the rows, each over the base.

void flow(const Shape& s) {
    each_node(s, [](int32_t j, int32_t n) {
        const float fj = float(j);
        BLKNOD.VEL(1, n) = 0.35f + 0.03f * fj - 0.002f * fj * fj;
        BLKNOD.VEL(2, n) = -0.12f + 0.025f * fj;
    });
}

void density_gradient(const Shape& s) {
    BLKDEN.DGA(1) = 5.0f;
    BLKDEN.DGB(1) = 0.5f;
    BLKDEN.DGT(1) = 0.3f;
    BLKDEN.DGMAX(1) = 1.0f;
    BLKDEN.USTAR_MIN(1) = 0.05f;
    each_node(s, [](int32_t, int32_t n) {
        BLKDEN.DENSR(n) = 1.0 + 2e-6 * (BLKXYZ.CORD(n, 1) - 5000.0) + 1e-6 * (BLKXYZ.CORD(n, 2) - 3000.0);
    });
}

void transformed(int32_t inotr) {
    BLKTIM.INOTR = inotr;
    BLK1.ELEV = 1.0f;  // 2.5 m or so above the sloping bed
}

void loads(int32_t nqal) {
    for (int32_t k = 1; k <= nqal; ++k) {
        BLKLOD.ELLOAD(ELEM, k) = 0.02f * float(k);
        BLKLOD.EVOL(ELEM, k) = 0.001f * float(k);
    }
}

void transient() {
    BLK1.DELT = 3600.0f;
    BLK1.ALTM = BLKTIM.ALPHA / BLK1.DELT;
    BLKTIM.TRANS = 1.0f;
}

void vertical_weights(const Shape& s, int32_t nqal) {
    each_node(s, [&](int32_t j, int32_t n) {
        for (int32_t k = 1; k <= nqal; ++k) BLKSAV.VWGT(k, n) = 0.6f + 0.1f * float((k + j) % 4);
    });
}

// Settling, a benthic source and growth on constituent 1 (itself for the first) of every
// arbitrary constituent of material type 1.
void tracer_rates(int32_t nqal) {
    for (int32_t k = 1; k <= nqal; ++k) {
        BLK1.RATEQ(k, 1, 1) = 2e-6f * float(k);
        BLK1.RATEQ(k, 2, 1) = 1e-4f * float(k);
        BLK1.RATEQ(k, 3, 1) = -3e-6f * float(k);
    }
}

void bed(int32_t nqal) {
    tracer_rates(nqal);
    BLKBED.BEDTHK(1) = 0.5f;
    BLKBED.BEDDIF(1) = 0.02f;
}

void members(std::vector<int32_t> list) {
    BLKCON.NQG = int32_t(list.size());
    for (int32_t K = 1; K <= 20; ++K) BLKCON.IQLST(BLKCON.NPS, K) = K <= BLKCON.NQG ? list[std::size_t(K - 1)] : 0;
}

void carried_in(const Shape& s, int32_t nqal) {
    for (int32_t k = 1; k <= nqal; ++k) BLKLOD.EMASS(ELEM, k) = 10.0 + 0.1 * k;
    for (int32_t q = 0; q <= NODES; ++q)
        for (int32_t k = 1; k <= 20; ++k) BLKSOL.R1(q, k) = 0.25f * float(q) - float(k);
    BLKNOD.NBC(s.nodes[1]) = 0;   // no equation
    BLKNOD.NBC(s.nodes[4]) = -2;  // none either
}

void met() {
    BLK1.DELT = 3600.0f;
    BLKTIM.METSW = 1;
    BLKTIM.AE(1) = 2e-6f;
    BLKTIM.BE(1) = 1e-6f;
    BLKTIM.WIND(1) = 3.0f;
    BLKTIM.DRYBULB(1) = 18.0f;
    BLKTIM.VAPRPRES(1) = 14.0f;
    BLKTIM.SOLARQ(1) = 2500.0f;
    BLKTIM.ATMLWQ(1) = 1100.0f;
    BLKTIM.ATMPR(1) = 1013.0f;
}

// Constituent k of type `type` (not an arbitrary one).
void kind(int32_t k, int32_t type) { BLKCON.ITYPQ(k) = type; }

// A temperature constituent (slot 1) with surface and bed exchange, four arbitrary ones growing
// on themselves with their rates' temperature factors.
void temperature(const Shape& s) {
    met();
    kind(1, 11);
    BLKCON.ITEMP = 1;
    tracer_rates(5);
    BLK1.RATEB(1, 1, 1) = 0.05f;
    BLK1.RATEB(1, 2, 1) = 0.4f;
    for (int32_t n = 1; n <= 4; ++n) {
        BLKCON.ICOUPL(n, 2) = n + 1;
        BLKCON.THARBS(n) = BLKCON.THARBB(n) = 1.047f;
        BLKCON.THARBC(n, 1) = 1.03f;
    }
    each_node(s, [](int32_t j, int32_t n) {
        BLKNOD.CONC(1, n) = 15.0f + 0.5f * float(j);
        BLKNOD.CONB(1, n) = 12.0f + 0.3f * float(j);
    });
}

void all_terms(const Shape& s, int32_t nqal, int32_t inotr) {
    flow(s);
    density_gradient(s);
    if (inotr != 1) transformed(inotr);
    loads(nqal);
    transient();
    vertical_weights(s, nqal);
    bed(nqal);
    carried_in(s, nqal);
    BLKLOD.EVAPR(ELEM) = 0.003f;
}

// What a row's set-up changes against the base.
enum class Effect {
    changes,       // the bits differ from the base row's
    same_as_base,  // the branch gives the base row's bits
    same_results,  // the base row's results; the point values left may differ (a zero's sign)
};

struct Row {
    const char* name;
    int32_t nqal;
    void (*apply)(const Shape&);
    int32_t mode = 1;
    Effect effect = Effect::changes;
    const char* like = nullptr;  // the bits also equal those of this earlier row
    bool held_back = false;      // the right-hand sides held back (no target) instead of into R1
};

// (Each row's settings come after the base; a row of nqal constituents has those of the base.)
const Row ROWS[] = {
    {"base", 5, [](const Shape&) {}},
    // The element and its nodes.
    {"straight sides", 5,
     [](const Shape& s) {
         for (int32_t j = 1; j < s.ncn(); j += 2) {
             const int32_t a = s.nodes[std::size_t(j - 1)], b = s.nodes[std::size_t((j + 1) % s.ncn())];
             set_node(s.nodes[std::size_t(j)], 0.5 * (BLKXYZ.CORD(a, 1) + BLKXYZ.CORD(b, 1)),
                      0.5 * (BLKXYZ.CORD(a, 2) + BLKXYZ.CORD(b, 2)));
         }
     }},
    {"node order from the second corner", 5,
     [](const Shape& s) {
         for (int32_t j = 0; j < s.ncn(); ++j) BLKNOD.NOP(ELEM, j + 1) = s.nodes[std::size_t((j + 2) % s.ncn())];
     }},
    {"NOP entries negative", 5,
     [](const Shape& s) {
         for (int32_t j = 1; j <= s.ncn(); ++j)
             if (j % 2 == 0 || j == 3) BLKNOD.NOP(ELEM, j) = -BLKNOD.NOP(ELEM, j);  // mid-sides, a corner
     },
     1, Effect::same_as_base},
    {"material code 101 (type 1)", 5, [](const Shape&) { BLKNOD.IMAT(ELEM) = 101; }, 1, Effect::same_as_base},
    {"material type 2", 5,
     [](const Shape&) {
         BLKNOD.IMAT(ELEM) = 102;
         BLKNOD.DIFF(2, 1) = 0.6f;
         BLKNOD.DIFF(2, 2) = 0.4f;
         BLKNOD.DMIN(2, 1) = 0.8f;
         BLKNOD.DMIN(2, 2) = 0.3f;
     }},
    // Flow and diffusion.
    {"flow", 5, flow},
    {"flow along x (tensor not turned)", 5,
     [](const Shape& s) { each_node(s, [](int32_t j, int32_t n) { BLKNOD.VEL(1, n) = 0.4f + 0.01f * float(j); }); }},
    {"IDIFF 0 with flow", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = 0;
         BLKNOD.DIFF(1, 1) = 1.5f;
     }},
    {"IDIFF -1 with flow", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = -1;
         BLKNOD.DIFF(1, 1) = 1.5f;
     },
     1, Effect::changes, "IDIFF 0 with flow"},
    {"IDIFF 1 with flow (corner extent)", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = 1;
         BLKNOD.DIFF(1, 1) = 0.05f;
     }},
    {"IDIFF 3 with flow", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = 3;
         BLKNOD.DIFF(1, 1) = 4.0f;
     }},
    {"IDIFF 4 with flow (node extent)", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = 4;
         BLKNOD.DIFF(1, 1) = 0.05f;
     }},
    {"IDIFF 5 with flow", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = 5;
         BLKNOD.DIFF(1, 1) = 4.0f;
     },
     1, Effect::changes, "IDIFF 3 with flow"},
    {"IDIFF 7 with flow", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.IDIFF = 7;
         BLKNOD.DIFF(1, 1) = 0.05f;
     },
     1, Effect::changes, "IDIFF 4 with flow (node extent)"},
    {"shallow water (minima scaled)", 5,
     [](const Shape& s) { each_node(s, [](int32_t j, int32_t n) { BLKNOD.DEP(n) = 0.04f + 0.008f * float(j); }); }},
    {"dry nodes (depth held at 0.001)", 5,
     [](const Shape& s) { each_node(s, [](int32_t j, int32_t n) { BLKNOD.DEP(n) = -0.02f + 0.006f * float(j); }); }},
    {"density-gradient dispersion", 5, density_gradient},
    {"density-gradient dispersion with flow", 5,
     [](const Shape& s) {
         flow(s);
         density_gradient(s);
     }},
    // The equation's form and its terms.
    {"INOTR 0 (sloping bed)", 5, [](const Shape&) { transformed(0); }},
    {"INOTR 2", 5, [](const Shape&) { transformed(2); }, 1, Effect::changes, "INOTR 0 (sloping bed)"},
    {"INOTR 0 with flow and density gradient", 5,
     [](const Shape& s) {
         flow(s);
         density_gradient(s);
         transformed(0);
     }},
    {"ICNSV 1 with flow", 5,
     [](const Shape& s) {
         flow(s);
         BLKTIM.ICNSV = 1;
     }},
    {"ICNSV 2", 5, [](const Shape&) { BLKTIM.ICNSV = 2; }},
    {"element inflow", 5, [](const Shape&) { BLKLOD.EINFL(ELEM) = 0.004f; }},
    {"element inflow under ICNSV 2", 5,
     [](const Shape&) {
         BLKTIM.ICNSV = 2;
         BLKLOD.EINFL(ELEM) = 0.004f;
     },
     1, Effect::changes, "element inflow"},
    {"evaporation", 5, [](const Shape&) { BLKLOD.EVAPR(ELEM) = 0.003f; }},
    {"element loads and sources", 5, [](const Shape&) { loads(5); }},
    {"element loads, inflow and evaporation under INOTR 0", 5,
     [](const Shape&) {
         loads(5);
         transformed(0);
         BLKLOD.EINFL(ELEM) = 0.004f;
         BLKLOD.EVAPR(ELEM) = 0.003f;
     }},
    {"transient step", 5, [](const Shape&) { transient(); }},
    {"vertical weights", 5, [](const Shape& s) { vertical_weights(s, 5); }},
    {"masses and R1 carried in, nodes without an equation", 5, [](const Shape& s) { carried_in(s, 5); }},
    // The members of the pass.
    {"first member's rate in the matrix", 5,
     [](const Shape&) {
         tracer_rates(5);
         BLKCON.IQLST(1, 1) = -1;
     }},
    {"members permuted", 5,
     [](const Shape&) {
         members({3, 1, 5, 2, 4});
     }},
    {"members a permuted subset", 5,
     [](const Shape&) {
         members({4, 2, 5});
     }},
    {"members negative after the first", 5,
     [](const Shape&) {
         tracer_rates(5);
         members({1, -2, 3, -4, 5});
     }},
    {"second pass", 5,
     [](const Shape&) {
         tracer_rates(5);
         BLKCON.NPS = 2;
         members({-4, 1});
     }},
    // Constituents in one lane group and in several.
    {"eight constituents", 8, [](const Shape&) { tracer_rates(8); }},
    {"nine constituents", 9, [](const Shape&) { tracer_rates(9); }},
    {"thirteen constituents permuted", 13,
     [](const Shape& s) {
         tracer_rates(13);
         vertical_weights(s, 13);
         members({13, 2, 9, 5, 11, 1, 7, 12, 3, 8, 6, 10, 4});
     }},
    {"twenty constituents", 20,
     [](const Shape& s) {
         tracer_rates(20);
         vertical_weights(s, 20);
         transient();
     }},
    {"ten constituents, three members (two past the eighth)", 10,
     [](const Shape&) {
         members({10, 2, 9});
     }},
    {"six constituents, members ascending with a gap", 6,
     [](const Shape&) {
         members({1, 2, 3, 4, 6});
     }},
    // The source terms.
    {"tracer rates", 5, [](const Shape&) { tracer_rates(5); }},
    {"tracers over a bed (bed values read)", 5, [](const Shape&) { bed(5); }},
    {"surface face (position 1)", 5,
     [](const Shape& s) {
         temperature(s);
         BLKNOD.NETYP(ELEM) = 11;
     }},
    {"bed face (position 2)", 5,
     [](const Shape&) {
         bed(5);
         BLKNOD.NETYP(ELEM) = 12;
     }},
    {"inside the column (position 4)", 5,
     [](const Shape&) {
         bed(5);
         BLKNOD.NETYP(ELEM) = 15;
     }},
    {"no source terms (position 0)", 5,
     [](const Shape&) {
         bed(5);
         BLKNOD.NETYP(ELEM) = 10;
     },
     1, Effect::same_as_base},
    {"temperature: rates with temperature factors", 5, temperature},
    // The base's terms are the same at every point (zero rates, couplings to constituent 1 of
    // rate 0): the tuned body takes them at the first point; these rows hold them too or not.
    {"zero rates of sign minus (the station program's cards)", 5,
     [](const Shape&) {
         for (int32_t k = 1; k <= 5; ++k)
             for (int32_t r = 1; r <= 3; ++r) BLK1.RATEQ(k, r, 1) = -0.0f;
     },
     1, Effect::same_results},
    {"zero rates over a bed (bed values read at every point)", 5,
     [](const Shape&) {
         BLKBED.BEDTHK(1) = 0.5f;
         BLKBED.BEDDIF(1) = 0.02f;
     }},
    {"growth on itself only, settling at the bed face", 5,
     [](const Shape&) {
         for (int32_t k = 1; k <= 5; ++k) {
             BLKCON.ICOUPL(k, 2) = k;
             BLK1.RATEQ(k, 1, 1) = 2e-6f * float(k);
             BLK1.RATEQ(k, 2, 1) = 1e-4f * float(k);
             BLK1.RATEQ(k, 3, 1) = -3e-6f * float(k);
         }
         BLKNOD.NETYP(ELEM) = 12;
     }},
    {"growth on itself only, MODE 2 with flow", 5,
     [](const Shape& s) {
         flow(s);
         for (int32_t k = 1; k <= 5; ++k) {
             BLKCON.ICOUPL(k, 2) = k;
             BLK1.RATEQ(k, 3, 1) = -3e-6f * float(k);
         }
     },
     2},
    {"oxygen, nitrogen and phosphorus", 8,
     [](const Shape& s) {
         Blkcon& con = BLKCON;
         for (int32_t k = 1; k <= 8; ++k) {
             kind(k, k + 1);
             BLK1.RATEQ(k, 1, 1) = 2e-6f * float(k);
             BLK1.RATEQ(k, 2, 1) = 5e-7f * float(k);
         }
         con.IBOD = 1;
         con.IDO = 2;
         con.IORGN = 3;
         con.INH3 = 4;
         con.INO2 = 5;
         con.INO3 = 6;
         con.IORGP = 7;
         con.IPO4 = 8;
         for (int32_t i = 1; i <= 4; ++i) con.THDOB(i) = 1.047f;
         for (int32_t i = 1; i <= 5; ++i) con.THNIT(i) = 1.02f;
         for (int32_t i = 1; i <= 3; ++i) con.THPHO(i) = 1.03f;
         con.IREAER = 0;
         con.XKLMIN = 1.0f;
         con.ALPH5 = 3.43f;
         con.ALPH6 = 1.14f;
         con.XKNIT = 0.6f;
         flow(s);
         each_node(s, [](int32_t j, int32_t n) { BLKNOD.CONC(2, n) = 1.5f + 0.3f * float(j); });
     }},
    {"algae and coliforms", 5,
     [](const Shape&) {
         Blkcon& con = BLKCON;
         met();
         kind(1, 10);
         kind(2, 5);
         kind(3, 9);
         kind(4, 3);
         kind(5, 15);
         con.IALG = 1;
         con.INH3 = 2;
         con.IPO4 = 3;
         con.IDO = 4;
         con.ICOLIF = 5;
         con.XKL = 0.3f;
         con.XKN = 0.02f;
         con.XKP = 0.003f;
         con.ALPH0 = 10.0f;
         con.EXTALG(1) = 0.5f;
         con.EXTALG(2) = 0.01f;
         con.EXTALG(3) = 0.05f;
         con.ALPHA14(1) = 0.08f;
         con.ALPHA14(2) = 0.012f;
         con.ALPHA14(3) = 1.6f;
         con.ALPHA14(4) = 2.0f;
         con.XKNIT = 0.6f;
         con.IREAER = 2;
         con.XKLMIN = 1.0f;
         BLK1.T90DARK(1) = 24.0f;
         BLK1.EXTTYP(1) = 0.8f;
         BLK1.COLLIT(1) = 50.0f;
         for (int32_t k = 1; k <= 5; ++k) {
             BLK1.RATEQ(k, 1, 1) = 2e-5f / float(k);
             BLK1.RATEQ(k, 2, 1) = 1e-6f * float(k);
             BLK1.RATEQ(k, 3, 1) = 1e-6f;
         }
     }},
    {"cohesive sediment", 3,
     [](const Shape& s) {
         kind(1, 12);
         BLKCON.ISSED = 1;
         tracer_rates(3);
         each_node(s, [](int32_t j, int32_t n) {
             BLKSED.VDEPR(n) = 1e-4f * (1.0f + 0.1f * float(j));
             BLKSED.ERATE1(n) = 2e-3f;
             BLKSED.ERATE2(n) = 5e-4f * float(j);
         });
     }},
    {"sand", 3,
     [](const Shape& s) {
         kind(1, 13);
         BLKCON.ISAND = 1;
         tracer_rates(3);
         each_node(s, [](int32_t j, int32_t n) {
             BLKSND.SNDSET(n) = -2e-4f * (1.0f + 0.1f * float(j));
             BLKSND.SNDSRC(n) = 1e-3f * (1.0f + 0.2f * float(j));
         });
     }},
    // The passes and where the right-hand sides go.
    {"MODE 2 (right-hand sides only)", 5, [](const Shape& s) { flow(s); }, 2},
    {"MODE 3", 5, [](const Shape&) {}, 3, Effect::same_as_base},
    {"right-hand sides held back", 5, [](const Shape&) {}, 1, Effect::changes, nullptr, true},
    // Everything at once.
    {"all terms, INOTR 1", 5,
     [](const Shape& s) {
         all_terms(s, 5, 1);
         BLKTIM.ICNSV = 2;
         BLKLOD.EINFL(ELEM) = 0.004f;
     }},
    {"all terms, INOTR 0, members permuted", 5,
     [](const Shape& s) {
         all_terms(s, 5, 0);
         BLKTIM.ICNSV = 1;
         BLKCON.IQLST(1, 1) = -1;
         members({-2, 5, 1, 4});
     }},
    {"all terms, INOTR 0, thirteen constituents permuted", 13,
     [](const Shape& s) {
         all_terms(s, 13, 0);
         BLKTIM.IDIFF = 4;
         BLKNOD.DIFF(1, 1) = 0.05f;
         members({-13, 2, 9, 5, 11, 1, 7, 12, 3, 8, 6, 10, 4});
     }},
    {"all terms, twenty constituents, MODE 2", 20, [](const Shape& s) { all_terms(s, 20, 1); }, 2},
};

// One value COEF2 may write, for naming it.
struct Where {
    const char* array;
    int32_t i, j;
    bool wide;  // an 8-byte real
};

// Every array COEF2 writes, as bits: the element matrix and right-hand sides (all of BLKEST's
// element arrays), R1 of the test's equations, the areas and masses of the test's elements, the
// work tables of SHAPE2D, the point values of the source terms it leaves, and NCN.
struct Snapshot {
    std::vector<uint64_t> bits;
    std::vector<Where> where;
    void add(const char* a, int32_t i, int32_t j, float v) {
        bits.push_back(std::bit_cast<uint32_t>(v));
        where.push_back({a, i, j, false});
    }
    void add(const char* a, int32_t i, int32_t j, double v) {
        bits.push_back(std::bit_cast<uint64_t>(v));
        where.push_back({a, i, j, true});
    }
};

template <class A>
void add_2d(Snapshot& s, const char* name, const A& a, int32_t n1, int32_t n2, int32_t lb2 = 1) {
    for (int32_t j = lb2; j < lb2 + n2; ++j)
        for (int32_t i = 1; i <= n1; ++i) s.add(name, i, j, a(i, j));
}

Snapshot snapshot() {
    Snapshot s;
    add_2d(s, "ESTIFM", BLKEST.ESTIFM, int32_t(MEU), int32_t(MEU));
    for (int32_t i = 1; i <= int32_t(MEU); ++i) s.add("EVEC", i, 0, BLKEST.EVEC(i));
    add_2d(s, "F", BLKEST.F, int32_t(MEU), int32_t(MQL));
    for (int32_t k = 1; k <= int32_t(MQL); ++k)
        for (int32_t q = 0; q <= NODES; ++q) s.add("R1", q, k, BLKSOL.R1(q, k));
    for (int32_t e = 1; e <= ELEMS; ++e) {
        s.add("AREA", e, 0, BLKNOD.AREA(e));
        s.add("AREA2", e, 0, BLKLOD.AREA2(e));
    }
    add_2d(s, "EVOL", BLKLOD.EVOL, ELEMS, int32_t(MQL) + 1, 0);
    add_2d(s, "EMASS", BLKLOD.EMASS, ELEMS, int32_t(MQL));
    add_2d(s, "SHN2", BLKSHP2.SHN2, 8, 16);
    add_2d(s, "SHDX2", BLKSHP2.SHDX2, 8, 16);
    add_2d(s, "SHDE2", BLKSHP2.SHDE2, 8, 16);
    add_2d(s, "SHL2", BLKSHP2.SHL2, 4, 16);
    add_2d(s, "SHLX2", BLKSHP2.SHLX2, 4, 16);
    add_2d(s, "SHLE2", BLKSHP2.SHLE2, 4, 16);
    for (int32_t k = 1; k <= int32_t(MQL); ++k) {
        s.add("SRC", k, 0, BLKCON.SRC(k));
        s.add("DKR", k, 0, BLKCON.DKR(k));
    }
    s.add("SETV", 0, 0, BLKCON.SETV);
    s.add("SEDSRC", 0, 0, BLKCON.SEDSRC);
    s.bits.push_back(uint32_t(BLK1.NCN));
    s.where.push_back({"NCN", 0, 0, false});
    return s;
}

std::string value_of(uint64_t bits, bool wide) {
    char text[64];
    if (wide)
        std::snprintf(text, sizeof text, "%.17g (0x%016llx)", std::bit_cast<double>(bits), (unsigned long long)bits);
    else
        std::snprintf(text, sizeof text, "%.9g (0x%08x)", double(std::bit_cast<float>(uint32_t(bits))), unsigned(bits));
    return text;
}

// "" when a and b hold the same bits, else their first difference.
std::string first_difference(const Snapshot& a, const Snapshot& b, const char* a_name, const char* b_name) {
    for (std::size_t i = 0; i < a.bits.size(); ++i)
        if (a.bits[i] != b.bits[i]) {
            const Where& w = a.where[i];
            return std::string(w.array) + "(" + std::to_string(w.i) + "," + std::to_string(w.j) + "): " + a_name + " " +
                   value_of(a.bits[i], w.wide) + ", " + b_name + " " + value_of(b.bits[i], w.wide);
        }
    return "";
}

// Value (i, j) of `array` (0 when the snapshot has none such).
double at(const Snapshot& s, const char* array, int32_t i, int32_t j) {
    for (std::size_t n = 0; n < s.bits.size(); ++n) {
        const Where& w = s.where[n];
        if (w.i != i || w.j != j || std::string(w.array) != array) continue;
        return w.wide ? std::bit_cast<double>(s.bits[n]) : double(std::bit_cast<float>(uint32_t(s.bits[n])));
    }
    return 0.0;
}

// Whether any value of `array` in rows 1..rows and columns first..last is not zero.
bool any_nonzero(const Snapshot& s, const char* array, int32_t rows, int32_t first, int32_t last) {
    for (int32_t j = first; j <= last; ++j)
        for (int32_t i = 1; i <= rows; ++i)
            if (at(s, array, i, j) != 0.0) return true;
    return false;
}

// Whether the element's results (matrix, right-hand sides, R1, areas and masses) differ.
bool results_differ(const Snapshot& a, const Snapshot& b) {
    const std::string results[] = {"ESTIFM", "F", "R1", "AREA", "AREA2", "EVOL", "EMASS"};
    for (std::size_t i = 0; i < a.bits.size(); ++i)
        if (a.bits[i] != b.bits[i])
            for (const std::string& r : results)
                if (r == a.where[i].array) return true;
    return false;
}

RhsTarget target_of(const Row& row) { return row.held_back ? RhsTarget{} : r1_target(); }

// The row's element set up afresh and COEF2's reference body run on it.
Snapshot run_reference(const Shape& s, const Row& row) {
    base(s, row.nqal);
    row.apply(s);
    const tuned::Reference plain;
    coef2_into(ELEM, row.mode, target_of(row));
    return snapshot();
}

Snapshot run_tuned(const Shape& s, const Row& row) {
    base(s, row.nqal);
    row.apply(s);
    coef2_into(ELEM, row.mode, target_of(row));
    return snapshot();
}

// The tuned body in the two steps of the element pass's workers, on this thread: computed
// quietly from the workers' shape tables into a result filled with markers, then stored.
Snapshot run_two_steps(const Shape& s, const Row& row, bool& stops) {
    base(s, row.nqal);
    row.apply(s);
    coef2_prepare();
    auto out = std::make_unique<Coef2Result>();
    constexpr float marker = std::numeric_limits<float>::quiet_NaN();
    out->area = marker;
    for (auto& column : out->em)
        for (float& v : column) v = marker;
    for (auto& member : out->f)
        for (float& v : member) v = marker;
    for (double& m : out->mass) m = std::numeric_limits<double>::quiet_NaN();
    coef2_compute(ELEM, row.mode, *out, true);
    stops = out->stops;
    coef2_store(ELEM, *out, target_of(row));
    return snapshot();
}

class Coef2Tuned : public ::testing::Test {
protected:
    SavedBlocks saved;
};

TEST_F(Coef2Tuned, EveryBranchGivesTheReferenceBits) {
    for (const Shape* shape : {&TRIANGLE, &QUAD}) {
        std::map<std::string, Snapshot> plain_of;
        for (const Row& row : ROWS) {
            const std::string what = std::string(shape->name) + ", " + row.name;
            const Snapshot plain = run_reference(*shape, row);
            const Snapshot tuned = run_tuned(*shape, row);
            bool stops = true;
            const Snapshot two = run_two_steps(*shape, row, stops);
            EXPECT_EQ(first_difference(plain, tuned, "reference", "tuned"), "") << what;
            EXPECT_FALSE(stops) << what;
            EXPECT_EQ(first_difference(plain, two, "reference", "two steps"), "") << what;

            // A real element: its area, masses, right-hand sides of every member and (but in
            // MODE 2) matrix are not zero, nor R1 unless held back.
            const int32_t ncn = shape->ncn();
            EXPECT_EQ(BLK1.NCN, ncn) << what;
            EXPECT_GT(at(plain, "AREA", ELEM, 0), 1000.0) << what;
            for (int32_t k = 1; k <= row.nqal; ++k)
                EXPECT_NE(at(plain, "EMASS", ELEM, k), 0.0) << what << ", mass " << k;
            for (int32_t K = 1; K <= BLKCON.NQG; ++K)
                EXPECT_TRUE(any_nonzero(plain, "F", ncn, K, K)) << what << ", member " << K;
            EXPECT_EQ(any_nonzero(plain, "ESTIFM", ncn, 1, ncn), row.mode != 2) << what;
            if (!row.held_back) {
                EXPECT_TRUE(any_nonzero(plain, "R1", NODES, 1, int32_t(MQL))) << what;
            }

            // The branch acts: the results differ from the base row's (or, where the branch must
            // not change them, equal them), and equal those of the row it is like.
            if (plain_of.count("base")) {
                const bool differ = results_differ(plain, plain_of.at("base"));
                if (row.effect == Effect::changes) {
                    EXPECT_TRUE(differ) << what << ": the same bits as the base row";
                } else if (row.effect == Effect::same_results) {
                    EXPECT_FALSE(differ) << what << ": results other than the base row's";
                } else {
                    EXPECT_EQ(first_difference(plain, plain_of.at("base"), "row", "base"), "") << what;
                }
            }
            if (row.like) {
                ASSERT_TRUE(plain_of.count(row.like)) << row.like;
                EXPECT_EQ(first_difference(plain, plain_of.at(row.like), "row", row.like), "") << what;
            }
            plain_of.emplace(row.name, plain);
        }
    }
}

// Each compilation of the tuned body in turn, as far as this processor runs it: every row on
// both shapes, in one step and in the workers' two, bit for bit the reference body's.
class Coef2Compilations : public Coef2Tuned, public ::testing::WithParamInterface<tuned::Compilation> {};

TEST_P(Coef2Compilations, EachGivesTheReferenceBits) {
    const tuned::Compilation c = GetParam();
    if (!tuned::processor_runs(c)) GTEST_SKIP() << tunedtest::not_run_here(c);
    for (const Shape* shape : {&TRIANGLE, &QUAD})
        for (const Row& row : ROWS) {
            const std::string what = std::string(shape->name) + ", " + row.name;
            const Snapshot plain = run_reference(*shape, row);
            const tuned::Narrowest only(c);
            // The compilation asked for is the one that runs.
            ASSERT_EQ(tuned::use_wide(), c != tuned::Compilation::plain);
            ASSERT_EQ(tuned::use_wider(), c == tuned::Compilation::wider);
            const Snapshot one = run_tuned(*shape, row);
            bool stops = true;
            const Snapshot two = run_two_steps(*shape, row, stops);
            EXPECT_EQ(first_difference(plain, one, "reference", tunedtest::name_of(c)), "") << what;
            EXPECT_FALSE(stops) << what;
            EXPECT_EQ(first_difference(plain, two, "reference", tunedtest::name_of(c)), "") << what << ", two steps";
        }
}

INSTANTIATE_TEST_SUITE_P(Coef2Tuned, Coef2Compilations, ::testing::ValuesIn(tunedtest::COMPILATIONS),
                         [](const ::testing::TestParamInfo<tuned::Compilation>& info) {
                             return std::string(tunedtest::name_of(info.param));
                         });

// A stop: its outcome and what it writes on the console and the echo file.
struct Stopped {
    testsupport::Outcome outcome;
    std::string console, echo;
    bool operator==(const Stopped&) const = default;
};

template <class F>
Stopped stopped(F&& call) {
    testsupport::ScratchDir dir("coef2-tuned-stop");
    dir.enter();
    io::open(ECHO_CHANNEL, "echo.dat");
    std::ostringstream console;
    io::set_console(nullptr, &console);
    Stopped s;
    s.outcome = testsupport::outcome_of(call);
    io::set_console(nullptr, nullptr);
    io::close(ECHO_CHANNEL);
    s.console = console.str();
    s.echo = testsupport::read_file(dir.path() / "echo.dat");
    return s;
}

TEST_F(Coef2Tuned, StopsAsTheReferenceDoes) {
    // A low coefficient along the flow in deep water, and a material code of a whole hundred.
    const Row rows[] = {{"low diffusion", 5,
                         [](const Shape& s) {
                             flow(s);
                             BLKTIM.IDIFF = 0;
                             BLKNOD.DIFF(1, 1) = 0.1f;
                         }},
                        {"material type 0", 5, [](const Shape&) { BLKNOD.IMAT(ELEM) = 200; }}};
    for (const Shape* shape : {&TRIANGLE, &QUAD})
        for (const Row& row : rows) {
            const std::string what = std::string(shape->name) + ", " + row.name;
            const Stopped plain = stopped([&] { run_reference(*shape, row); });
            const Stopped tuned = stopped([&] { run_tuned(*shape, row); });
            EXPECT_TRUE(plain.outcome.stopped) << what;
            EXPECT_NE(plain.console, "") << what;
            EXPECT_TRUE(plain == tuned) << what << "\nreference: " << plain.console << plain.echo
                                        << "\ntuned: " << tuned.console << tuned.echo;
            // The workers' step stops nothing: it marks the element, whose own call then stops.
            bool stops = false;
            const Stopped quiet = stopped([&] {
                base(*shape, row.nqal);
                row.apply(*shape);
                coef2_prepare();
                auto out = std::make_unique<Coef2Result>();
                coef2_compute(ELEM, row.mode, *out, true);
                stops = out->stops;
            });
            EXPECT_TRUE(stops) << what;
            EXPECT_FALSE(quiet.outcome.stopped) << what;
            EXPECT_EQ(quiet.console + quiet.echo, "") << what;
        }
}

}  // namespace
