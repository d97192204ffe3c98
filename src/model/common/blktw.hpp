#pragma once
// Block BLKTW: the two halves of the TIMEW card (read only).

#include <string>

namespace model {

struct Blktw {
    std::string TWSTART = std::string(16, ' ');  ///< first half of the TIMEW card, 16 characters
    std::string TWEND = std::string(16, ' ');    ///< second half of the TIMEW card, 16 characters
};

extern Blktw BLKTW;

}  // namespace model
