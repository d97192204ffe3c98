#pragma once
// Block BLKCHR: texts of the model (title, constituent labels, the look-ahead card buffer).

#include <cstdint>
#include <string>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkchr {
    std::string TITLE = std::string(80, ' ');  ///< title of the TI card (its first 72 characters), 80 characters
    Array1<std::string, MLAB> CNAME =
        blank_texts<MLAB>(8);  ///< constituent names for listing and results header, 8 characters, 1-based
    Array1<std::string, MLAB> CUNIT = blank_texts<MLAB>(8);   ///< constituent units, 8 characters, 1-based
    Array1<std::string, MLAB> CBNAME = blank_texts<MLAB>(8);  ///< bed-constituent names, 8 characters, 1-based
    std::string CARDBUF = std::string(72, ' ');  ///< data part (card columns 9-80) of the card last read, 72 characters
    std::string CARDID =
        std::string(8, ' ');  ///< id (columns 1-8) of the card last read; also the file-control keyword
    int32_t IBINRS = 0;       ///< 1 when the results file is a raw binary stream
    Array2<std::string, MLAB, 4> DEFNAM = blank_texts2<MLAB, 4>(
        8);  ///< constant table by type code (1-based): column 1 name, 2 unit, 3 bed name, 4 bed unit
};

extern Blkchr BLKCHR;

}  // namespace model
