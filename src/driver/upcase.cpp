#include "driver/upcase.hpp"

namespace driver {

void UPCASE(std::string& STR) {
    // Only the 26 ASCII letters change; no locale is consulted.
    for (char& c : STR)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

std::string LSTRIP(std::string_view S, std::size_t length) {
    std::size_t first = S.find_first_not_of(' ');
    std::string out(first == std::string_view::npos ? std::string_view{} : S.substr(first));
    out.resize(length, ' ');
    return out;
}

}  // namespace driver
