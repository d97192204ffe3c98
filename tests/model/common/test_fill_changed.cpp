// Fills and column copies that store only what differs: the words after them are those of a
// plain fill or copy, bit for bit, whatever the words held before (equal values of other bits,
// -0 and NaN among them) and wherever a differing word lies in a cache line.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/common/fill_changed.hpp"

namespace {

using model::copy_changed;
using model::copy_range_changed;
using model::fill_changed;

template <class T, class U>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<U>(a[i]) != std::bit_cast<U>(b[i])) return false;
    return true;
}

// Lengths around whole cache lines of each word size; a word that differs at the first, inner
// and last place of a line and in the tail.
template <class T, class U>
void check_fill(T v, const std::vector<T>& others) {
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(15),
                                std::size_t(16), std::size_t(17), std::size_t(33), std::size_t(1000)}) {
        std::vector<std::size_t> places = {0, n / 2, n - 1, 15, 16, 31};
        for (const T other : others)
            for (const std::size_t at : places) {
                if (at >= n) continue;
                std::vector<T> got(n + 2, v);
                got[at + 1] = other;
                got.front() = got.back() = other;  // outside the range: stays
                std::vector<T> want(got);
                std::fill_n(want.begin() + 1, n, v);
                fill_changed(got.data() + 1, n, v);
                EXPECT_TRUE((same_bits<T, U>(got, want))) << "n " << n << ", word " << at;
            }
        // Every word different (a table left by another call).
        std::vector<T> got(n, others.front());
        fill_changed(got.data(), n, v);
        EXPECT_TRUE((same_bits<T, U>(got, std::vector<T>(n, v)))) << "n " << n;
    }
}

TEST(FillChanged, LeavesThePlainFillsWordsForEveryWordSize) {
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    check_fill<float, uint32_t>(0.0f, {-0.0f, fnan, 1.0e-45f, 3.0f});
    check_fill<float, uint32_t>(1.0f, {std::nextafter(1.0f, 2.0f), -1.0f, 0.0f});
    check_fill<float, uint32_t>(fnan, {-fnan, 0.0f});
    check_fill<double, uint64_t>(double(-1.0E20f), {-1.0E20, 0.0});
    check_fill<double, uint64_t>(0.0, {-0.0, std::numeric_limits<double>::quiet_NaN()});
    check_fill<int32_t, uint32_t>(0, {1, -1, std::numeric_limits<int32_t>::min()});
    check_fill<int32_t, uint32_t>(1, {0});
}

template <int32_t Q>
void check_copy() {
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> from = {0.0f, -0.0f, fnan, 2.5f, -7.0f, 1.0e-45f, 0.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                                     7.0f, 8.0f,  9.0f, 1.0f, 2.0f,  3.0f,     4.0f, 5.0f, 6.0f, 11.0f};
    for (int32_t at = -1; at < Q; ++at)
        for (const float other : {0.0f, -0.0f, fnan, 99.0f}) {
            std::vector<float> got(from);
            got.back() = 42.0f;  // past the Q slots: stays
            if (at >= 0) got[std::size_t(at)] = other;
            std::vector<float> want(got);
            std::copy_n(from.begin(), Q, want.begin());
            copy_changed<Q>(got.data(), from.data());
            EXPECT_TRUE((same_bits<float, uint32_t>(got, want))) << "Q " << Q << ", slot " << at;
        }
}

TEST(FillChanged, ColumnCopiesLeaveThePlainCopysWords) {
    check_copy<0>();
    check_copy<1>();
    check_copy<5>();
    check_copy<20>();
}

// Range copies: lengths around whole cache lines, a source word that differs from its
// destination at the first, inner and last place of a run and in the tail, of other bits only.
template <class T, class U>
void check_range_copy(const std::vector<T>& others) {
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(15),
                                std::size_t(16), std::size_t(17), std::size_t(33), std::size_t(1000)}) {
        std::vector<T> from(n);
        for (std::size_t i = 0; i < n; ++i) from[i] = T(int32_t(i % 13) - 6);
        for (const T other : others)
            for (const std::size_t at : {std::size_t(0), n / 2, n - 1, std::size_t(15), std::size_t(16)}) {
                if (at >= n) continue;
                std::vector<T> got(n + 2, other);
                std::copy_n(from.begin(), n, got.begin() + 1);
                got[at + 1] = other;  // one word differs; the words outside the range stay
                std::vector<T> want(got);
                std::copy_n(from.begin(), n, want.begin() + 1);
                copy_range_changed(got.data() + 1, from.data(), n);
                EXPECT_TRUE((same_bits<T, U>(got, want))) << "n " << n << ", word " << at;
            }
    }
}

TEST(FillChanged, RangeCopiesLeaveThePlainCopysWords) {
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    check_range_copy<float, uint32_t>({-0.0f, fnan, 1.0e-45f, 99.0f});
    check_range_copy<double, uint64_t>({-0.0, std::numeric_limits<double>::quiet_NaN(), 0.5});
    check_range_copy<int32_t, uint32_t>({std::numeric_limits<int32_t>::min(), 77});
}

}  // namespace
