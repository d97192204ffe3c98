/*
 * Strips leading blanks, then fixes the length: "  abcd" at 3 gives "abc".
 */
#include "driver/upcase.hpp"

namespace driver {

std::string LSTRIP(std::string_view S, std::size_t length) {
    std::size_t first = S.find_first_not_of(' ');
    // An all-blank S gives only padding; substr(npos) would throw.
    std::string out(first == std::string_view::npos ? std::string_view{} : S.substr(first));
    out.resize(length, ' ');
    return out;
}

}  // namespace driver
