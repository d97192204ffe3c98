#pragma once
// The solver's tuned and reference bodies on the system in the blocks: COEF2 over the elements,
// a fresh FRONT elimination and a RESOL re-solution, each result as bits.

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/common/blocks.hpp"
#include "model/solver/coef2.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/resol.hpp"
#include "model/solver/solve.hpp"
#include "model/solver/storedfactor.hpp"

namespace tunedtest {

using namespace model;

/// The compilations of the tuned bodies, for tests that run each in turn.
inline const tuned::Compilation COMPILATIONS[] = {tuned::Compilation::plain, tuned::Compilation::wide,
                                                  tuned::Compilation::wider};

/// A compilation's name, for test names and messages.
inline const char* name_of(tuned::Compilation c) {
    switch (c) {
        case tuned::Compilation::plain: return "plain";
        case tuned::Compilation::wide: return "wide";
        case tuned::Compilation::wider: return "wider";
    }
    return "?";
}

/// Why a test of compilation c is skipped on a processor that cannot run it.
inline std::string not_run_here(tuned::Compilation c) {
    return std::string("this processor cannot run the ") + name_of(c) +
           " compilation (it lacks AVX2, or AVX-512 F, VL, DQ and BW): not compared here";
}

/// What the solver made of the system, as bits.
struct PathBits {
    std::vector<uint32_t> coef2;  ///< ESTIFM, F and EMASS of every two-dimensional element, R1
    std::vector<uint32_t> front;  ///< R1 after FRONT, then the stored equations
    std::vector<uint32_t> resol;  ///< R1 after RESOL
    bool operator==(const PathBits&) const = default;
};

/// Values that are not +0 (a comparison of zeros would prove nothing).
inline std::size_t nonzero(const std::vector<uint32_t>& bits) {
    std::size_t n = 0;
    for (uint32_t b : bits) n += b != 0u;
    return n;
}

inline void add_r1(std::vector<uint32_t>& out) {
    for (int32_t k = 1; k <= BLKCON.NQG; ++k)
        for (int32_t q = 1; q <= BLK1.NSZF; ++q) out.push_back(std::bit_cast<uint32_t>(BLKSOL.R1(q, k)));
}

inline void clear_r1() {
    for (int32_t k = 1; k <= BLKCON.NQG; ++k)
        for (int32_t q = 0; q <= BLK1.NSZF; ++q) BLKSOL.R1(q, k) = 0.0f;
}

/// Runs the three routines with their reference bodies (`reference`, under a Reference guard)
/// or their tuned ones. The listing channel `LOUT` must be open; the elements with `NETYP`/10
/// = 1 and `IMAT` below 900 are COEF2's.
inline PathBits run_path(bool reference) {
    std::optional<tuned::Reference> guard;
    if (reference) guard.emplace();
    STORED_FACTOR.forget();  // FRONT eliminates afresh
    PathBits bits;
    const int32_t nps = BLKCON.NPS;
    const int32_t nqg = BLKCON.NQG;

    clear_r1();
    for (int32_t N = 1; N <= BLK1.NE; ++N) {
        if (BLKNOD.IMAT(N) <= 0 || BLKNOD.IMAT(N) >= 900 || BLKNOD.NETYP(N) / 10 != 1) continue;
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) BLKLOD.EMASS(N, k) = 0.0;
        int32_t mode = 1;
        COEF2(N, mode);
        const int32_t ncn = BLK1.NCN;
        for (int32_t b = 1; b <= ncn; ++b)
            for (int32_t a = 1; a <= ncn; ++a) bits.coef2.push_back(std::bit_cast<uint32_t>(BLKEST.ESTIFM(a, b)));
        for (int32_t K = 1; K <= nqg; ++K)
            for (int32_t a = 1; a <= ncn; ++a) bits.coef2.push_back(std::bit_cast<uint32_t>(BLKEST.F(a, K)));
        for (int32_t k = 1; k <= BLK1.NQAL; ++k) {
            const uint64_t m = std::bit_cast<uint64_t>(BLKLOD.EMASS(N, k));
            bits.coef2.push_back(uint32_t(m));
            bits.coef2.push_back(uint32_t(m >> 32));
        }
    }
    add_r1(bits.coef2);

    const int32_t iresl = BLKSAV.IRESL(nps);
    BLKSAV.IRESL(nps) = 0;
    clear_r1();
    int32_t one = 1;
    solve_front(one);
    add_r1(bits.front);
    int32_t words = 0;
    for (int32_t m = 1; m <= BLKBUF.NEQB; ++m) {
        bits.front.push_back(std::bit_cast<uint32_t>(BLKBUF.PIVB(m)));
        words += BLKBUF.LCOLB(m);
    }
    for (int32_t w = 1; w <= words; ++w) {
        bits.front.push_back(std::bit_cast<uint32_t>(BLKBUF.ROWB(w)));
        bits.front.push_back(std::bit_cast<uint32_t>(BLKBUF.COLB(w)));
    }

    BLKSAV.IRESL(nps) = BLK1.ICYC;
    clear_r1();
    int32_t two = 2;
    solve_resol(two);
    add_r1(bits.resol);
    BLKSAV.IRESL(nps) = iresl;
    return bits;
}

}  // namespace tunedtest
