#pragma once
// Fills that store only the words that differ from the value. The set-up of a model call resets
// and fills tables of many nodes whose words mostly hold the value already (the previous call
// left them so); these loops are bound by memory, and a cache line that is only read is not
// written back. The words after the fill are the same as after a plain fill: a word is left
// alone only when its bits equal the value's (so -0 and a NaN are written over as any other).

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "model/common/param.hpp"

namespace model {

namespace fill_detail {

template <class T>
using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

template <class T>
Bits<T> bits_of(const T* p) {
    Bits<T> b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

}  // namespace fill_detail

/// p[0..n) := v, storing only the cache line's worth of words that holds a word differing from v.
template <class T>
void fill_changed(T* p, std::size_t n, T v) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    using U = fill_detail::Bits<T>;
    const U u = std::bit_cast<U>(v);
    constexpr std::size_t LINE = 64 / sizeof(T);
    std::size_t i = 0;
    for (; i + LINE <= n; i += LINE) {
        U differ = 0;
        for (std::size_t j = 0; j < LINE; ++j) differ |= fill_detail::bits_of(p + i + j) ^ u;
        if (differ != 0)
            for (std::size_t j = 0; j < LINE; ++j) p[i + j] = v;
    }
    for (; i < n; ++i)
        if (fill_detail::bits_of(p + i) != u) p[i] = v;
#ifndef NDEBUG
    for (std::size_t j = 0; j < n; ++j) assert(fill_detail::bits_of(p + j) == u);
#endif
}

/// to[0..n) := from[0..n), storing only the runs of a cache line's worth of words that hold a
/// word differing from its source.
template <class T>
void copy_range_changed(T* to, const T* from, std::size_t n) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    using U = fill_detail::Bits<T>;
    constexpr std::size_t LINE = 64 / sizeof(T);
    std::size_t i = 0;
    for (; i + LINE <= n; i += LINE) {
        U differ = 0;
        for (std::size_t j = 0; j < LINE; ++j)
            differ |= fill_detail::bits_of(to + i + j) ^ fill_detail::bits_of(from + i + j);
        if (differ != 0)
            for (std::size_t j = 0; j < LINE; ++j) to[i + j] = from[i + j];
    }
    for (; i < n; ++i)
        if (fill_detail::bits_of(to + i) != fill_detail::bits_of(from + i)) to[i] = from[i];
#ifndef NDEBUG
    for (std::size_t j = 0; j < n; ++j) assert(fill_detail::bits_of(to + j) == fill_detail::bits_of(from + j));
#endif
}

/// to[0..Q) := from[0..Q) (or v[0..Q)), storing only when some word differs: the columns of a
/// node in the (constituent, node) tables, Q of their slots in use.
template <int32_t Q, class T>
void copy_changed(T* to, const T* from) {
    using U = fill_detail::Bits<T>;
    U differ = 0;
    for (int32_t k = 0; k < Q; ++k) differ |= fill_detail::bits_of(to + k) ^ fill_detail::bits_of(from + k);
    if (differ != 0)
        for (int32_t k = 0; k < Q; ++k) to[k] = from[k];
#ifndef NDEBUG
    for (int32_t k = 0; k < Q; ++k) assert(fill_detail::bits_of(to + k) == fill_detail::bits_of(from + k));
#endif
}

/// The table of make(q) for every slot count q = 0..MQL, q an std::integral_constant (entry q
/// for q constituents): a routine's bodies with the count fixed, one chosen at run time.
template <class Make>
constexpr auto per_slot_count(Make make) {
    return [&make]<std::size_t... Q>(std::index_sequence<Q...>) {
        return std::array{make(std::integral_constant<int32_t, int32_t(Q)>{})...};
    }
    (std::make_index_sequence<MQL + 1>{});
}

}  // namespace model
