// The row store's reductions and back-substitution against the frontal solver's own work on R1,
// word for word, on stored fronts made here: fronts that grow into their holes and at their
// end, are compacted now and then (an equation then sits elsewhere than where its pivot was),
// hold a newer-eliminated equation at their first position, at their last, or not at all, and
// shrink to a lone pivot. Both compilations of the row store's loops run (the wide one unless a
// Reference guard lives).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/common/blocks.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/front.hpp"
#include "model/solver/parallel/tuned.hpp"
#include "model/solver/rowstore.hpp"
#include "model/solver/solvecache.hpp"
#include "model/solver/storedfactor.hpp"

namespace {

using namespace model;

// What the stored fronts hold, pair by pair of successive equations (the newer one is the one
// the back-substitution finishes first): where the older front reads the newer's value.
struct Shapes {
    int at_first = 0, at_last = 0, at_pivot_place = 0, elsewhere = 0, never = 0;
    int holes = 0, lone_pivots = 0, negative = 0;
};

// A frontal elimination of n equations, simulated: equations enter the front in a shuffled
// order (into the first hole, else at the end), a random one of those present is eliminated,
// and its place becomes a hole; trailing holes go, and every so often all holes are squeezed
// out. Front sizes cycle through stretches of small and large fronts. Pivot-row and column
// entries are small beside the pivots, so every value stays of order one; the pivot's and the
// holes' entries are +0, as the elimination stores them.
Shapes make_fronts(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[std::size_t(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), rng);

    auto& B = BLKBUF;
    std::vector<int32_t> front;  // equation per position, 0 a hole
    std::size_t entered = 0;
    int32_t ipt = 0, m = 0;
    while (m < n) {
        const int cap = (m / 40) % 3 == 0 ? 2 : ((m / 40) % 3 == 1 ? 9 : 24);
        int present = 0;
        for (int32_t e : front) present += e != 0;
        while (entered < order.size() && (present == 0 || (present < cap && rng() % 3 != 0))) {
            const auto hole = std::find(front.begin(), front.end(), 0);
            if (hole != front.end()) *hole = order[entered++];
            else front.push_back(order[entered++]);
            ++present;
        }
        std::vector<int> places;
        for (std::size_t t = 0; t < front.size(); ++t)
            if (front[t] != 0) places.push_back(int(t));
        const int p0 = places[rng() % places.size()];
        ++m;
        const int lcol = int(front.size());
        B.LCOLB(m) = lcol;
        B.LPIVB(m) = p0 + 1;
        B.PIVB(m) = (1.0f + 0.5f * std::fabs(unit(rng))) * (rng() % 2 ? 1.0f : -1.0f);
        for (int t = 0; t < lcol; ++t) {
            const int32_t e = front[std::size_t(t)];
            const bool eq = e != 0 && t != p0;
            // a header's sign (an equation's last element) is left to the elimination; the
            // row store reads either
            B.HDRB.data()[ipt + t] = rng() % 4 == 0 ? -e : e;
            B.ROWB.data()[ipt + t] = eq ? unit(rng) * 0.4f / float(lcol) : 0.0f;
            B.COLB.data()[ipt + t] = e == 0 ? 0.0f : unit(rng) * 0.4f / float(lcol);
        }
        // some column entries below the elimination's 1e-29, which its reduction passes by
        for (int t = 0; t < lcol; ++t)
            if (front[std::size_t(t)] != 0 && t != p0 && rng() % 7 == 0) B.COLB.data()[ipt + t] = 3.0e-30f * unit(rng);
        ipt += lcol;
        front[std::size_t(p0)] = 0;
        while (!front.empty() && front.back() == 0) front.pop_back();
        if (rng() % 11 == 0) front.erase(std::remove(front.begin(), front.end(), 0), front.end());
    }
    B.NEQB = n;
    B.IPT = ipt;
    ++SOLVE_CACHE.buffer_generation;  // what was made from the buffer before is not of this one

    Shapes s;
    int32_t start = ipt;
    std::vector<int32_t> starts(std::size_t(n) + 2);
    for (int32_t k = n; k >= 1; --k) starts[std::size_t(k)] = start -= B.LCOLB(k);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t* h = B.HDRB.data() + starts[std::size_t(k)];
        const int lcol = B.LCOLB(k);
        for (int t = 0; t < lcol; ++t) {
            s.holes += h[t] == 0;
            s.negative += h[t] < 0;
        }
        s.lone_pivots += lcol == 1;
        if (k == n) continue;
        const int p0 = B.LPIVB(k + 1) - 1;
        const int32_t e = std::abs(B.HDRB.data()[starts[std::size_t(k + 1)] + p0]);
        int at = -1;
        for (int t = 0; t < lcol; ++t)
            if (std::abs(h[t]) == e) at = t;
        if (at < 0) ++s.never;
        else {
            s.at_first += at == 0;
            s.at_last += at == lcol - 1;
            s.at_pivot_place += at == p0;
            s.elsewhere += at != p0;
        }
    }
    return s;
}

// R1(1..n, 1..nqg) of order one; with `small`, member 1 is of order 1e-29, so that quotients
// fall on both sides of the elimination's 1e-29, and member 2 spans 1e-20 to 1e20, so that a
// large quotient times a column entry below 1e-29 still changes a small value.
void fill_r1(int n, int nqg, uint32_t seed, bool small) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int k = 1; k <= nqg; ++k) {
        BLKSOL.R1(0, k) = 0.0f;
        for (int q = 1; q <= n; ++q) {
            float scale = 1.0f;
            if (small && k == 1) scale = 3.0e-29f;
            if (small && k == 2) scale = std::pow(10.0f, std::round(20.0f * unit(rng)));
            BLKSOL.R1(q, k) = unit(rng) * scale;
        }
    }
}

std::vector<uint32_t> r1_words(int n, int nqg) {
    std::vector<uint32_t> w;
    for (int k = 1; k <= nqg; ++k)
        for (int q = 1; q <= n; ++q) w.push_back(std::bit_cast<uint32_t>(BLKSOL.R1(q, k)));
    return w;
}

class RowStoreTest : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }
    // The buffer is written here, not by an elimination: nothing may take it for one.
    static void forget() {
        STORED_FACTOR.forget();
        ++SOLVE_CACHE.buffer_generation;
    }
};

constexpr int N = 480;
const int MEMBERS[] = {1, 3, 5, 8, 13, 20};  // every row width the row store lays out

// R1's values back-substituted on the row store for `steps` steps, in the plain compilation
// (under a Reference guard) or the wide one.
void back_substitute_on_rows(int32_t steps, int nqg, bool reference) {
    std::optional<tuned::Reference> guard;
    if (reference) guard.emplace();
    rowstore::load(N, nqg);
    rowstore::back_substitute(steps, nqg);
    rowstore::store(N, nqg);
}

TEST_F(RowStoreTest, FrontsReachEveryShapeOfTheWalk) {
    const Shapes s = make_fronts(N, 7);
    EXPECT_GT(s.at_first, 0);
    EXPECT_GT(s.at_last, 0);
    EXPECT_GT(s.at_pivot_place, 0);
    EXPECT_GT(s.elsewhere, 0);
    EXPECT_GT(s.never, 0);
    EXPECT_GT(s.holes, 0);
    EXPECT_GT(s.lone_pivots, 0);
    EXPECT_GT(s.negative, 0);
}

TEST_F(RowStoreTest, BackSubstitutionGivesTheWordsOfTheOneOnR1) {
    make_fronts(N, 7);
    const int32_t end = BLKBUF.IPT;
    for (int nqg : MEMBERS)
        for (bool reference : {false, true}) {
            const std::string what = std::to_string(nqg) + " members, " + (reference ? "plain" : "wide");
            fill_r1(N, nqg, 11, false);
            BLKBUF.IPT = end;
            back_substitute(N, nqg);
            const std::vector<uint32_t> want = r1_words(N, nqg);
            const int32_t want_ipt = BLKBUF.IPT;

            fill_r1(N, nqg, 11, false);
            BLKBUF.IPT = end;
            back_substitute_on_rows(N, nqg, reference);
            EXPECT_EQ(r1_words(N, nqg), want) << what;
            EXPECT_EQ(BLKBUF.IPT, want_ipt) << what;
            std::size_t changed = 0;
            fill_r1(N, nqg, 11, false);
            const std::vector<uint32_t> before = r1_words(N, nqg);
            for (std::size_t i = 0; i < want.size(); ++i) changed += want[i] != before[i];
            EXPECT_GT(changed, want.size() / 2) << what;
        }
}

// Fewer steps than stored equations: the walk stops after the newest nszf.
TEST_F(RowStoreTest, BackSubstitutionStopsAfterItsSteps) {
    make_fronts(N, 3);
    const int32_t end = BLKBUF.IPT;
    for (int steps : {1, 2, 3, 57})
        for (bool reference : {false, true}) {
            fill_r1(N, 5, 5, false);
            BLKBUF.IPT = end;
            back_substitute(steps, 5);
            const std::vector<uint32_t> want = r1_words(N, 5);
            const int32_t want_ipt = BLKBUF.IPT;
            fill_r1(N, 5, 5, false);
            BLKBUF.IPT = end;
            back_substitute_on_rows(steps, 5, reference);
            EXPECT_EQ(r1_words(N, 5), want) << steps << " steps";
            EXPECT_EQ(BLKBUF.IPT, want_ipt) << steps << " steps";
        }
}

// Where the newest equations make values of zero, a walk passes their sums by once a walk on
// the same buffer has made such values; the words stay those of the walk on R1. The stretch of
// zeros holds what may be passed by (an own value of -0, an own value that is not zero) and what
// may not (a weight that is not finite, an own value that is not), and the buffer changes
// between walks as an elimination would change it.
TEST_F(RowStoreTest, BackSubstitutionPassingSumsOfZerosGivesTheWordsOfTheOneOnR1) {
    constexpr int32_t ZERO_FROM = 200;  // equations ZERO_FROM..N make zero values but where set below
    make_fronts(N, 31);
    auto& B = BLKBUF;
    const int32_t end = B.IPT;
    std::vector<int32_t> start(std::size_t(N) + 2, 0);
    for (int32_t m = 1; m <= N; ++m) start[std::size_t(m + 1)] = start[std::size_t(m)] + B.LCOLB(m);
    const auto made_by = [&](int32_t m) { return std::abs(B.HDRB.data()[start[std::size_t(m)] + B.LPIVB(m) - 1]); };
    // The weight of equation m's first read of another equation's value.
    const auto weight_of_a_read = [&](int32_t m) -> float& {
        int t = 0;
        while (t == B.LPIVB(m) - 1 || B.HDRB.data()[start[std::size_t(m)] + t] == 0) ++t;
        return B.ROWB.data()[start[std::size_t(m)] + t];
    };
    const auto fill = [&](int nqg) {
        fill_r1(N, nqg, 29, false);
        for (int32_t m = ZERO_FROM; m <= N; ++m)
            for (int k = 1; k <= nqg; ++k) BLKSOL.R1(made_by(m), k) = m % 3 == 0 ? -0.0f : 0.0f;
        BLKSOL.R1(made_by(400), 1) = 0.25f;
        BLKSOL.R1(made_by(350), nqg) = INFINITY;
    };
    weight_of_a_read(300) = INFINITY;
    ++SOLVE_CACHE.buffer_generation;
    for (int nqg : MEMBERS)
        for (bool reference : {false, true})
            for (int walk = 0; walk < 4; ++walk) {
                const std::string what = std::to_string(nqg) + " members, " + (reference ? "plain" : "wide") +
                                         ", walk " + std::to_string(walk);
                if (walk == 2) {
                    // Another buffer: what was made from the one before must not serve it.
                    weight_of_a_read(250) = NAN;
                    ++SOLVE_CACHE.buffer_generation;
                }
                fill(nqg);
                B.IPT = end;
                back_substitute(N, nqg);
                const std::vector<uint32_t> want = r1_words(N, nqg);
                fill(nqg);
                B.IPT = end;
                back_substitute_on_rows(N, nqg, reference);
                EXPECT_EQ(r1_words(N, nqg), want) << what;
                if (walk % 2 == 1) {
                    // The walk had the ranges of the equations' reads, and the stretch's equations
                    // but those that may not be passed by have them.
                    int32_t ranged = 0;
                    for (int32_t m = ZERO_FROM; m <= N; ++m) ranged += SOLVE_CACHE.reads_first[std::size_t(m)] != 0;
                    EXPECT_TRUE(SOLVE_CACHE.reads_made) << what;
                    EXPECT_GT(ranged, (N - ZERO_FROM) / 2) << what;
                }
                if (walk == 3) weight_of_a_read(250) = 0.01f, ++SOLVE_CACHE.buffer_generation;
            }
}

// R1's rows 0..n + 1 of members 1..nqg, as words.
std::vector<uint32_t> r1_words_around(int n, int nqg) {
    std::vector<uint32_t> w;
    for (int k = 1; k <= nqg; ++k)
        for (int q = 0; q <= n + 1; ++q) w.push_back(std::bit_cast<uint32_t>(BLKSOL.R1(q, k)));
    return w;
}

// The back-substitution that writes R1 as it goes leaves R1 and the row store as the
// back-substitution followed by the copy to R1 does: when the walk makes every row once, and
// when it does not (fewer equations stored than rows, an equation whose pivot row is that of
// another, a pivot row past the rows), where the copy must still run. The rows are reduced
// first, so that a row the walk leaves holds another value than R1's.
TEST_F(RowStoreTest, BackSubstitutionWritingR1GivesTheWordsOfTheCopyAfterIt) {
    enum class Walk { every_row_once, fewer_stored, a_row_twice, a_row_past_the_rows };
    auto& B = BLKBUF;
    for (Walk walk : {Walk::every_row_once, Walk::fewer_stored, Walk::a_row_twice, Walk::a_row_past_the_rows}) {
        make_fronts(N, 21);
        std::vector<int32_t> start(std::size_t(N) + 2, 0);
        for (int32_t m = 1; m <= N; ++m) start[std::size_t(m + 1)] = start[std::size_t(m)] + B.LCOLB(m);
        int32_t stored = N;
        const auto pivot_header = [&](int32_t m) -> int32_t& {
            return B.HDRB.data()[start[std::size_t(m)] + B.LPIVB(m) - 1];
        };
        if (walk == Walk::fewer_stored) stored = N - 10;
        if (walk == Walk::a_row_twice) {
            // An equation that was in the front before its own elimination, so that the
            // reduction changed its row before the walk passes it by.
            int32_t m = 200;
            const auto in_front_before = [&](int32_t k) {
                const int32_t e = std::abs(pivot_header(k));
                for (int t = 0; t < B.LCOLB(k - 1); ++t)
                    if (std::abs(B.HDRB.data()[start[std::size_t(k - 1)] + t]) == e) return true;
                return false;
            };
            while (!in_front_before(m)) ++m;
            pivot_header(m) = pivot_header(m + 1);
        }
        if (walk == Walk::a_row_past_the_rows) pivot_header(300) = N + 1;
        ++SOLVE_CACHE.buffer_generation;
        for (int nqg : MEMBERS)
            for (bool reference : {false, true}) {
                const std::string what = std::to_string(int(walk)) + ", " + std::to_string(nqg) + " members, " +
                                         (reference ? "plain" : "wide");
                std::optional<tuned::Reference> guard;
                if (reference) guard.emplace();
                const auto run = [&](bool writing) {
                    fill_r1(N, nqg, 23, false);
                    for (int k = 1; k <= nqg; ++k) BLKSOL.R1(N + 1, k) = 0.5f;
                    rowstore::load(N, nqg);
                    rowstore::reduce(1, stored, 0, N, nqg);
                    B.NEQB = stored;
                    B.IPT = start[std::size_t(stored) + 1];
                    if (writing) {
                        rowstore::back_substitute_and_store(N, nqg);
                    } else {
                        rowstore::back_substitute(N, nqg);
                        rowstore::store(N, nqg);
                    }
                    return std::pair{r1_words_around(N, nqg), B.IPT};
                };
                const auto want = run(false);
                const auto got = run(true);
                EXPECT_EQ(got.first, want.first) << what;
                EXPECT_EQ(got.second, want.second) << what;
            }
    }
}

// The reduction that drops small values, over every stored equation and over a stretch of
// them from its first word, against the elimination's reduction of R1.
TEST_F(RowStoreTest, ReductionDroppingGivesTheWordsOfTheElimination) {
    make_fronts(N, 9);
    auto& B = BLKBUF;
    std::vector<int32_t> start(std::size_t(N) + 2, 0);
    for (int32_t m = 1; m <= N; ++m) start[std::size_t(m + 1)] = start[std::size_t(m)] + B.LCOLB(m);
    for (int nqg : MEMBERS)
        for (bool reference : {false, true})
            for (auto [m0, m1] : {std::pair{1, N}, std::pair{100, 260}}) {
                const std::string what = std::to_string(nqg) + " members, " + (reference ? "plain" : "wide") +
                                         ", equations " + std::to_string(m0) + ".." + std::to_string(m1);
                fill_r1(N, nqg, 13, true);
                for (int32_t m = m0; m <= m1; ++m) reduce_rhs_with_stored(m, start[std::size_t(m)], nqg);
                const std::vector<uint32_t> want = r1_words(N, nqg);

                fill_r1(N, nqg, 13, true);
                int32_t next = 0;
                {
                    std::optional<tuned::Reference> guard;
                    if (reference) guard.emplace();
                    rowstore::load(N, nqg);
                    next = rowstore::reduce_dropping(m0, m1, start[std::size_t(m0)], nqg);
                    rowstore::store(N, nqg);
                }
                EXPECT_EQ(next, start[std::size_t(m1 + 1)]) << what;
                EXPECT_EQ(r1_words(N, nqg), want) << what;
            }
}

// The reduction that keeps small values: x(e) / pivot into x(e), then every other equation of
// the front less the quotient times its column entry, in the order of the stored equations.
TEST_F(RowStoreTest, ReductionKeepingGivesTheWordsOfTheColumnWiseOne) {
    make_fronts(N, 9);
    auto& B = BLKBUF;
    for (int nqg : MEMBERS)
        for (bool reference : {false, true}) {
            const std::string what = std::to_string(nqg) + " members, " + (reference ? "plain" : "wide");
            fill_r1(N, nqg, 17, true);
            int32_t ipt = 0;
            for (int32_t m = 1; m <= N; ++m) {
                const int32_t* h = B.HDRB.data() + ipt;
                const float* c = B.COLB.data() + ipt;
                const int p0 = B.LPIVB(m) - 1;
                const int32_t e = std::abs(h[p0]);
                for (int k = 1; k <= nqg; ++k) {
                    const float q = BLKSOL.R1(e, k) / B.PIVB(m);
                    BLKSOL.R1(e, k) = q;
                    for (int t = 0; t < B.LCOLB(m); ++t)
                        if (t != p0 && h[t] != 0)
                            BLKSOL.R1(std::abs(h[t]), k) = BLKSOL.R1(std::abs(h[t]), k) - q * c[t];
                }
                ipt += B.LCOLB(m);
            }
            const std::vector<uint32_t> want = r1_words(N, nqg);

            fill_r1(N, nqg, 17, true);
            int32_t next = 0;
            {
                std::optional<tuned::Reference> guard;
                if (reference) guard.emplace();
                rowstore::load(N, nqg);
                next = rowstore::reduce(1, N, 0, N, nqg);
                rowstore::store(N, nqg);
            }
            EXPECT_EQ(next, ipt) << what;
            EXPECT_EQ(r1_words(N, nqg), want) << what;
        }
}

}  // namespace
