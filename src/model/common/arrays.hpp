#pragma once
// Fixed-size arrays with the model's index conventions: 1-based by default (another lower
// bound where a block says so), first index fastest in storage.

#include <array>
#include <cassert>
#include <cstddef>

namespace model {

/// One index, LB..LB+N-1.
template <class T, std::size_t N, long LB = 1>
struct Array1 {
    std::array<T, N> v{};
    T& operator()(long i) {
        assert(i >= LB && i < LB + long(N));
        return v[std::size_t(i - LB)];
    }
    const T& operator()(long i) const {
        assert(i >= LB && i < LB + long(N));
        return v[std::size_t(i - LB)];
    }
    T* data() { return v.data(); }
    const T* data() const { return v.data(); }
    static constexpr std::size_t size() { return N; }
    static constexpr long lower() { return LB; }
    static constexpr long upper() { return LB + long(N) - 1; }
    void fill(const T& x) { v.fill(x); }
};

/// Two indices, first fastest.
template <class T, std::size_t N1, std::size_t N2, long LB1 = 1, long LB2 = 1>
struct Array2 {
    std::array<T, N1 * N2> v{};
    static std::size_t at(long i, long j) {
        assert(i >= LB1 && i < LB1 + long(N1) && j >= LB2 && j < LB2 + long(N2));
        return std::size_t(i - LB1) + N1 * std::size_t(j - LB2);
    }
    T& operator()(long i, long j) { return v[at(i, j)]; }
    const T& operator()(long i, long j) const { return v[at(i, j)]; }
    T* data() { return v.data(); }
    const T* data() const { return v.data(); }
    /// Start of column j (all i for one j are contiguous).
    T* column(long j) { return &v[at(LB1, j)]; }
    const T* column(long j) const { return &v[at(LB1, j)]; }
    static constexpr std::size_t size() { return N1 * N2; }
    void fill(const T& x) { v.fill(x); }
};

/// Three indices, first fastest.
template <class T, std::size_t N1, std::size_t N2, std::size_t N3, long LB1 = 1, long LB2 = 1, long LB3 = 1>
struct Array3 {
    std::array<T, N1 * N2 * N3> v{};
    static std::size_t at(long i, long j, long k) {
        assert(i >= LB1 && i < LB1 + long(N1) && j >= LB2 && j < LB2 + long(N2) && k >= LB3 && k < LB3 + long(N3));
        return std::size_t(i - LB1) + N1 * (std::size_t(j - LB2) + N2 * std::size_t(k - LB3));
    }
    T& operator()(long i, long j, long k) { return v[at(i, j, k)]; }
    const T& operator()(long i, long j, long k) const { return v[at(i, j, k)]; }
    T* data() { return v.data(); }
    const T* data() const { return v.data(); }
    static constexpr std::size_t size() { return N1 * N2 * N3; }
    void fill(const T& x) { v.fill(x); }
};

}  // namespace model

#include <string>

namespace model {

/// A text array with every entry blank-padded to its declared length.
template <std::size_t N, long LB = 1>
Array1<std::string, N, LB> blank_texts(std::size_t length) {
    Array1<std::string, N, LB> a;
    a.fill(std::string(length, ' '));
    return a;
}

/// A two-index text array with every entry blank-padded to its declared length.
template <std::size_t N1, std::size_t N2>
Array2<std::string, N1, N2> blank_texts2(std::size_t length) {
    Array2<std::string, N1, N2> a;
    a.fill(std::string(length, ' '));
    return a;
}

}  // namespace model
