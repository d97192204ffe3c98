/*
 * Gives each element a short key made of its smallest new vertex numbers, then picks the elements
 * one by one by those keys. The caller passes the output of element_keys to order_by_keys, where
 * the first word indexes the bucket heads and so must not exceed maxkey.
 */
#include "model/mesh/elkeys.hpp"

#include <algorithm>

namespace model::reorder {

void element_keys(const int32_t* newnum, int32_t ne, int32_t* key) {
    int32_t v[MEU];
    for (int32_t e = 1; e <= ne; ++e) {
        const int n = element_vertices(e, v);
        for (int i = 0; i < n; ++i) v[i] = newnum[v[i]];
        const int k = std::min(n, KEY_WORDS);
        std::partial_sort(v, v + k, v + n);
        int32_t* out = key + std::size_t(KEY_WORDS) * std::size_t(e - 1);
        // An element without vertices gets four zeros and is placed ahead of the others, as new
        // numbers start at 1.
        for (int i = 0; i < KEY_WORDS; ++i) out[i] = i < k ? v[i] : 0;
    }
}

void order_by_keys(const int32_t* key, int32_t ne, int32_t maxkey, Workspace& ws, int32_t* order) {
    const auto key_of = [key](int32_t e) { return key + std::size_t(KEY_WORDS) * std::size_t(e - 1); };
    // The unplaced elements of each first word, in ascending number.
    const std::size_t top = ws.top();
    int32_t* head = ws.take_top(std::size_t(maxkey) + 1);
    int32_t* next = ws.take_top(std::size_t(ne) + 1);
    std::fill(head, head + maxkey + 1, 0);
    // Pushing at the front from ne downwards leaves every bucket in ascending element number.
    for (int32_t e = ne; e >= 1; --e) {
        const int32_t k = key_of(e)[0];
        next[e] = head[k];
        head[k] = e;
    }
    // Buckets only lose elements, so m never has to go back.
    int32_t m = 0;
    for (int32_t p = 0; p < ne; ++p) {
        while (head[m] == 0) ++m;
        int32_t choice = head[m], before_choice = 0;
        for (int32_t prev = choice, e = next[choice]; e != 0; prev = e, e = next[e]) {
            // The rule is no strict ordering, so a sort cannot replace the repeated scan: of
            // (1,2,9,9) and (1,3,4,9) each is chosen over the other, and the one scanned later
            // wins.
            if (!chosen_over(key_of(e), key_of(choice))) continue;
            choice = e;
            before_choice = prev;
        }
        if (before_choice == 0) head[m] = next[choice];
        else next[before_choice] = next[choice];
        order[p] = choice;
    }
    ws.release_top(top);
}

}  // namespace model::reorder
