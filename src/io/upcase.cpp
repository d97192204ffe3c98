#include "io/upcase.hpp"

namespace io {

void UPCASE(std::string& STR) {
    // Only the 26 ASCII letters change; no locale is consulted.
    for (char& c : STR)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

}  // namespace io
