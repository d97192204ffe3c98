#pragma once
// Block BLKBUF: eliminated-equation storage of the frontal solver and the buffer-file scheme.
// The three large word arrays live in separate zero-initialised storage that the block
// refers to, so that the block's texts do not force the whole storage to be touched at start.

#include <cstdint>
#include <string>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

namespace detail {
struct BufferStore {
    Array1<int32_t, MBUFSZ> HDRB;
    Array1<float, MBUFSZ> ROWB;
    Array1<float, MBUFSZ> COLB;
};
extern BufferStore BUFFER_STORE;
}  // namespace detail

struct Blkbuf {
    std::string BUFNAM = std::string(9, ' ');  ///< numbered buffer-file name of scheme 4: BUFPRE, ".", number (I4.4)
    std::string BUFNM6 = std::string(8, ' ');  ///< numbered buffer-file name of scheme 6: BUFPRE, number (I4.4)
    std::string BUFPRE = std::string(4, ' ');  ///< buffer-file name prefix (set to blanks at every call)
    std::string BUFNUM = std::string(4, ' ');  ///< buffer-file number as text
    int32_t MBUF = 0;                          ///< buffer capacity, 12,400,000 words
    int32_t MXEQ = 0;                          ///< capacity in equations, 100,000
    int32_t IPT = 0;                           ///< words used in each of HDRB, ROWB, COLB
    int32_t NEQB = 0;                          ///< equations stored in the block
    Array1<int32_t, MEQ> LCOLB;                ///< front width at the elimination of stored equation m
    Array1<int32_t, MEQ> LPIVB;                ///< pivot position of stored equation m
    Array1<float, MEQ> PIVB;                   ///< pivot value of stored equation m
    Array1<int32_t, MBUFSZ>& HDRB =
        detail::BUFFER_STORE.HDRB;  ///< per stored equation its front equation numbers (LHED), 1-based
    Array1<float, MBUFSZ>& ROWB =
        detail::BUFFER_STORE.ROWB;  ///< per stored equation its pivot-row entries (ROWP), 1-based
    Array1<float, MBUFSZ>& COLB =
        detail::BUFFER_STORE.COLB;  ///< per stored equation its pivot-column entries (COLP), 1-based
    int32_t NBF = 0;                ///< buffer files created; kept between calls
    int32_t IVRSID = 0;             ///< buffer-file scheme (4 numbered "PRE.nnnn", 6 "PREnnnn")
    Array1<int32_t, MBUFF> IBFDEL;  ///< 1 once buffer file i has been deleted, i = 1..; kept between calls
};

extern Blkbuf BLKBUF;

}  // namespace model
