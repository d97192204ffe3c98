#pragma once
// Block BLKSP: selected nodes of the SP cards.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blksp {
    int32_t ISPU = 0;                     ///< selected-node channel (0 = none)
    Array1<int32_t, MSPN + 1, 0> SPNODE;  ///< index 0 the count, then the node numbers 1..100 of the SP cards
    Array1<int32_t, MSPN> SPGRP;          ///< group of each selected node 1..100
};

extern Blksp BLKSP;

}  // namespace model
