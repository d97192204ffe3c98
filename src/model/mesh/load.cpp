#include "model/mesh/load.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkest.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksav.hpp"
#include "model/common/blksed.hpp"
#include "model/common/blksol.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/fill_changed.hpp"
#include "model/common/kept.hpp"
#include "model/common/unblocked.hpp"
#include "model/mesh/elreord.hpp"

namespace model {

namespace {

// Node of element e in slot i (0 for an empty slot).
int32_t node_at(int32_t e, int i) { return BLKNOD.NOP(e, i); }

// Ties the node in slot `slave` of element e to the node in slot `master`. Empty slots and a
// node tied to itself are no tie.
void tie_slots(int32_t e, int slave, int master) {
    const int32_t s = node_at(e, slave);
    const int32_t m = node_at(e, master);
    if (s > 0 && m > 0 && s != m) BLKNOD.NBC(s) = -m;
}

void tie_nodes(int32_t s, int32_t m) {
    if (s > 0 && m > 0 && s != m) BLKNOD.NBC(s) = -m;
}

void check_diffusion(int32_t e) {
    const int32_t t = BLKNOD.IMAT(e) % 100;
    // A type code ending in 00 has no entry of its own in the diffusion table.
    if (t >= 1 && BLKNOD.DIFF(t, 1) > 1.0e-4f) return;
    static const io::Format msg("A, I5");
    const io::Items items{" No Diffusion properties for Element Type ", t};
    io::write(BLK1.LOUT, msg, items);
    io::write(io::CONSOLE_OUT, msg, items);
    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in LOAD -   Undefined Element Type"});
    io::stop_code(7990);
}

void mark_used_nodes() {
    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const int32_t mat = BLKNOD.IMAT(e);
        if (!((mat >= 1 && mat <= 900) || mat >= 5001)) continue;
        check_diffusion(e);
        const bool depth_averaged = BLKNOD.NCORN(e) < 9 && mat < 1000;
        for (int i = 1; i <= BLKNOD.NCORN(e); ++i) {
            const int32_t g = node_at(e, i);
            if (g <= 0) continue;
            if (BLKNOD.NFIX(g) == 2) {
                // Held at its boundary value but keeps its equation.
                BLKNOD.NFIX0(g) = 2;
                for (int32_t k = 1; k <= BLK1.NQAL; ++k) BLKNOD.CONC(k, g) = BLKEST.BCV(g, k);
            }
            if (depth_averaged) BLKNOD.NDFLG(g) = 0;
            BLKNOD.NBC(g) = 0;
        }
    }
}

void average_pair(int32_t a, int32_t b) {
    for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
        const float c = (BLKNOD.CONC(k, a) + BLKNOD.CONC(k, b)) / 2.0f;
        const float vo = (BLKNOD.VOLD(k, a) + BLKNOD.VOLD(k, b)) / 2.0f;
        const float vd = (BLKNOD.VDOT(k, a) + BLKNOD.VDOT(k, b)) / 2.0f;
        BLKNOD.CONC(k, a) = BLKNOD.CONC(k, b) = c;
        BLKNOD.VOLD(k, a) = BLKNOD.VOLD(k, b) = vo;
        BLKNOD.VDOT(k, a) = BLKNOD.VDOT(k, b) = vd;
    }
}

float speed(int32_t n) {
    const float u = BLKNOD.VEL(1, n);
    const float v = BLKNOD.VEL(2, n);
    return std::sqrt(u * u + v * v);
}

void tie_element_nodes() {
    // Slave slot : master slot of the collapsed element types (last two digits 91..99).
    static const int SHORT_TIES[][2] = {{4, 3}, {5, 3}, {6, 2}, {7, 1}, {8, 1}};
    static const int LONG_TIES[][2] = {{11, 10}, {12, 9}, {16, 15}, {17, 15}, {18, 14}, {19, 13}, {20, 13}};
    static const int JUNCTION_TIES[][2] = {{11, 5}, {14, 5}, {20, 5}, {10, 6}, {13, 6}, {9, 7}, {12, 7}, {19, 7}};

    for (int32_t e = 1; e <= BLK1.NE; ++e) {
        const int32_t mat = BLKNOD.IMAT(e);
        if (mat <= 0) continue;
        const int32_t ncorn = BLKNOD.NCORN(e);
        const bool junction = mat >= 904 && mat <= 999;

        if (ncorn == 7) {
            tie_slots(e, 5, 1);
            tie_slots(e, 6, 2);
            tie_slots(e, 7, 3);
        }
        if (junction) {
            const int32_t a = node_at(e, 1);
            const int32_t b = node_at(e, 2);
            if (a > 0 && b > 0 && (speed(a) > 0.01f || speed(b) > 0.01f)) {
                tie_nodes(b, a);
                average_pair(a, b);
            }
        }
        if (BLKNOD.NETYP(e) == 18) {
            for (const auto& t : JUNCTION_TIES) tie_slots(e, t[0], t[1]);
        } else if (ncorn == 5 && mat < 901) {
            int32_t lowest = 0;
            int last = 2;
            for (int i = 3; i <= 5 && node_at(e, i) != 0; ++i) {
                last = i;
                if (lowest == 0 || node_at(e, i) < lowest) lowest = node_at(e, i);
            }
            for (int i = 3; i <= last; ++i) tie_nodes(node_at(e, i), lowest);
        } else if (BLKNOD.NETYP(e) % 10 == 7 && !junction) {
            for (int i = 2; i <= ncorn; ++i) tie_slots(e, i, 1);
        }
        if (mat % 100 > 90) {
            for (const auto& t : SHORT_TIES) tie_slots(e, t[0], t[1]);
            if (ncorn > 8) {
                for (const auto& t : LONG_TIES) tie_slots(e, t[0], t[1]);
            }
        }
    }
}

bool heads_column(int32_t n) { return BLKNOD.NDFLG(n) == 0 && BLKNOD.NBELOW(n) > 0 && BLKNOD.NBELOW(n) + 1 <= BLK1.NP; }

// Relative height of node j: 0 at the bed, 1 at the reference surface, worked out in
// double precision.
float relative_height(double z, int32_t j) {
    const double ao = BLKNOD.AO(j);
    return float((z - ao) / (double(BLK1.ELEV) - ao));
}

// VWGT(1..Q, n) := 1 for every node 1..np. A node whose weights hold 1 already (every node
// after a run without columns) is only read: its slots share cache lines with the slots past Q.
// A fixed count makes each node's test a few plain steps.
template <int32_t Q>
void weights_to_one(int32_t np) {
    constexpr uint32_t ONE = std::bit_cast<uint32_t>(1.0f);
    for (int32_t n = 1; n <= np; ++n) {
        float* w = &BLKSAV.VWGT(1, n);
        uint32_t differ = 0;
        for (int32_t k = 0; k < Q; ++k) differ |= std::bit_cast<uint32_t>(w[k]) ^ ONE;
        if (differ != 0) std::fill_n(w, Q, 1.0f);
    }
}
// Entry q for q constituents, 0..MQL.
constexpr auto ONE_WEIGHTS = per_slot_count([](auto q) { return &weights_to_one<decltype(q)::value>; });

void column_profiles() {
    const int32_t np = BLK1.NP;
    for (int32_t n = 1; n <= np; ++n) {
        if (!heads_column(n)) continue;
        for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) BLKNOD.NBC(j) = 0;
    }
    if (np > 0) {
        const int32_t nqal = BLK1.NQAL;
        // The factors mostly hold 1 already (set so by the reset and by the numbering before):
        // only the cache lines with another word are written.
        for (int32_t k = 1; k <= nqal; ++k) fill_changed(&BLKNOD.VDFAC(1, k), std::size_t(np), 1.0f);
        ONE_WEIGHTS[std::size_t(std::clamp<int32_t>(nqal, 0, int32_t(MQL)))](np);
    }
    for (int32_t n = 1; n <= np; ++n) {
        if (!heads_column(n)) continue;
        const int32_t dist = BLKNOD.NDIST(n);
        const float zn = relative_height(BLKXYZ.ZNODE(n), n);
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
            const float o = BLKNOD.DSTMIN(dist, k);
            const float w = BLKNOD.DSTPOW(dist, k);
            // Scales the profile z^w (1 - O) + O by its Simpson-rule mean over the depth.
            const float f = 6.0f / (1.0f + o + 4.0f * (std::pow(0.5f, w) * (1.0f - o) + o));
            const float top = (std::pow(zn, w) * (1.0f - o) + o) * f;
            BLKNOD.VDFAC(n, k) = top;
            BLKSAV.VWGT(k, n) = top;
            for (int32_t j = BLKNOD.NBELOW(n) + 1; j <= BLKNOD.NBELOW(n) + BLKNOD.NDEP(n) - 1; ++j) {
                const float zj = relative_height(BLKXYZ.CORD(j, 3), j);
                BLKNOD.NBC(j) = -n;
                if (zj < -0.01f) {
                    io::write_free(BLK1.LOUT, io::Items{"Error in vertical coordinates at", j, zj});
                    io::write_free(io::CONSOLE_OUT, io::Items{"STOP in LOAD - vertical coordinates"});
                    io::stop_code(7991);
                }
                const float fac = zj > 0.0f ? (std::pow(zj, w) * (1.0f - o) + o) * f : o * f;
                BLKNOD.VDFAC(j, k) = fac;
                const float ratio = fac / top;
                BLKNOD.CONC(k, j) = BLKNOD.CONC(k, n) * ratio;
                BLKNOD.VOLD(k, j) = BLKNOD.VOLD(k, n) * ratio;
                BLKNOD.VDOT(k, j) = BLKNOD.VDOT(k, n) * ratio;
                BLKNOD.VDOTO(k, j) = BLKNOD.VDOTO(k, n) * ratio;
            }
        }
    }
}

// Gives every tied node the equation of its master. Chains of any depth are followed until
// nothing changes; a tie that leads back to itself would leave a negative equation number,
// so it ends the run.
void resolve_ties() {
    const int32_t np = BLK1.NP;
    bool changed = true;
    for (int32_t sweep = 0; changed && sweep <= np; ++sweep) {
        changed = false;
        for (int32_t n = 1; n <= np; ++n) {
            const int32_t t = BLKNOD.NBC(n);
            if (t >= 0) continue;
            const int32_t m = -t;
            if (m > n && BLKNOD.NBC(m) < 0) continue;  // master not resolved yet: next sweep
            if (BLKNOD.NBC(m) != t) {
                BLKNOD.NBC(n) = BLKNOD.NBC(m);
                changed = true;
            }
        }
    }
    for (int32_t n = 1; n <= np; ++n) {
        if (BLKNOD.NBC(n) >= 0) continue;
        io::write_free(BLK1.LOUT, io::Items{"ERROR -- NODE TIES FORM A CYCLE AT NODE", n});
        io::write_free(io::CONSOLE_OUT, io::Items{"ERROR -- NODE TIES FORM A CYCLE AT NODE", n});
        io::write_free(io::CONSOLE_OUT, io::Items{"STOP in LOAD - node ties"});
        io::stop_plain_error();
    }
}

void reorder_once() {
    const int32_t np = BLK1.NP;
    const int32_t ne = BLK1.NE;
    const int32_t nszf = BLK1.NSZF;
    Array1<int32_t, MNP>& nbc_copy = BLKNOD.NDWK8;  // the numbering, kept across the reordering
    for (int32_t n = 1; n <= np; ++n) nbc_copy(n) = BLKNOD.NBC(n);
    // The held nodes are numbered after the free ones so that the reordering sees them too.
    // (Every tie is resolved by now, so no junction node is still tied to its partner.)
    for (int32_t n = 1; n <= np; ++n) {
        if (BLKNOD.NBC(n) == 0 && BLKNOD.NFIX(n) != 0) BLKNOD.NBC(n) = ++BLK1.NSZF;
    }
    ELREORD(BLKSED.IREORD);
    BLKSED.IOPDON = 1;
    for (int32_t n = 1; n <= np; ++n) BLKNOD.NBC(n) = nbc_copy(n);
    BLK1.NSZF = nszf;
    for (int32_t e = 1; e <= ne; ++e) ELPOS(e) = 0;
    for (int32_t k = 1; k <= ne; ++k) {
        const int32_t e = BLKNOD.ELORD(k);
        if (e > 0 && e <= int32_t(MEL)) ELPOS(e) = k;
    }
}

void last_elements() {
    for (int32_t q = 1; q <= BLK1.NSZF; ++q) BLKSOL.LASTEL(q) = 0;
    for (int32_t k = BLK1.NEALL; k >= 1; --k) {
        const int32_t e = BLKNOD.ELORD(k);
        if (e <= 0 || e > BLK1.NE || BLKNOD.IMAT(e) <= 0) continue;
        const int32_t ncorn = BLKNOD.NCORN(e);
        int32_t record = e;
        if (BLKNOD.NETYP(e) % 10 == 7) {
            // All equations of such an element end at the latest element that uses any of them.
            for (int i = 1; i <= ncorn; ++i) {
                const int32_t g = node_at(e, i);
                if (g <= 0) continue;
                const int32_t q = BLKNOD.NBC(g);
                if (q <= 0 || BLKSOL.LASTEL(q) == 0) continue;
                const int32_t e2 = BLKSOL.LASTEL(q);
                BLKSOL.LASTEL(q) = 0;
                if (ELPOS(e2) > ELPOS(record)) record = e2;
            }
        }
        for (int i = 1; i <= ncorn; ++i) {
            const int32_t g = node_at(e, i);
            if (g <= 0) continue;
            const int32_t q = BLKNOD.NBC(g);
            if (q != 0 && BLKSOL.LASTEL(q) == 0) BLKSOL.LASTEL(q) = record;
        }
    }
}

}  // namespace

void LOAD() {
    // The counts and positions are taken at the first numbering of every model run: a later
    // run of the same process may bring another mesh.
    if (!KEPT.load_counted || BLK1.ICYC == 1) {
        KEPT.load_counted = true;
        BLK1.NPALL = BLK1.NP;
        BLK1.NEALL = BLK1.NE;
        for (int32_t k = 1; k <= BLK1.NE; ++k) {
            const int32_t e = BLKNOD.ELORD(k);
            if (e > 0 && e <= int32_t(MEL)) ELPOS(e) = k;
        }
    }
    BLK1.NP = BLK1.NPALL;
    BLK1.NE = BLK1.NEALL;
    const int32_t np = BLK1.NP;

    for (int32_t n = 1; n <= np; ++n) {
        BLKNOD.NFIX0(n) = BLKNOD.NFIX(n);
        BLKNOD.NDFLG(n) = 1;
        BLKNOD.NBC(n) = -1;
    }
    mark_used_nodes();
    // From here NBC = 1 marks a node that needs an equation.
    for (int32_t n = 1; n <= np; ++n) {
        BLKNOD.NBC(n) = (BLKNOD.NBC(n) == 0 && BLKNOD.NFIX0(n) != 1) ? 1 : 0;
    }
    tie_element_nodes();
    column_profiles();

    BLK1.NSZF = 0;
    for (int32_t n = 1; n <= np; ++n) {
        if (BLKNOD.NBC(n) == 1) BLKNOD.NBC(n) = ++BLK1.NSZF;
    }
    resolve_ties();

    if (BLKSED.IOPDON == 0) reorder_once();
    last_elements();

    if (BLK1.NSZF > BLK1.MAXEQ) {
        static const io::Format report(
            "/, 10X, 'TOO MANY EQUATIONS..STOP CALLED..', /, 10X, 'EQUATIONS =', I6, ' ..MAX ALLOWED..', I6");
        io::write(BLK1.LUNERR, report, io::Items{BLK1.NSZF, BLK1.MAXEQ});
        io::write_free(io::CONSOLE_OUT, io::Items{"STOP in LOAD - TOO MANY EQUATIONS"});
        io::stop_code(7992);
    }
}

}  // namespace model
