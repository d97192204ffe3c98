/*
 * Capitalises text in place, whole or just its first characters, and moves text left into a fixed
 * length.
 */
#include "io/upcase.hpp"

#include <algorithm>

namespace io {

namespace {

// Only the 26 ASCII letters change; no locale is consulted.
char capital(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

void UPCASE(std::string& STR) {
    for (char& c : STR) c = capital(c);
}

void UPCASEN(std::string& text, int32_t n) {
    // A negative `n` counts as 0, and one beyond the text stops at its end.
    const std::size_t m = n <= 0 ? 0 : std::min<std::size_t>(std::size_t(n), text.size());
    for (std::size_t i = 0; i < m; ++i) text[i] = capital(text[i]);
}

std::string LSTRIP(std::string_view S, std::size_t length) {
    std::size_t first = S.find_first_not_of(' ');
    std::string out(first == std::string_view::npos ? std::string_view{} : S.substr(first));
    // Cuts or pads to `length`; an all-blank text becomes `length` blanks.
    out.resize(length, ' ');
    return out;
}

}  // namespace io
