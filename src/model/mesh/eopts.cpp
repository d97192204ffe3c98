#include "model/mesh/eopts.hpp"

#include <algorithm>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksol.hpp"

namespace model {

namespace {

// One test for both walks: the element takes part unless it is inactive, or an ordinary
// element (code below 900) of a type without diffusion.
bool takes_part(int32_t e) {
    const int32_t m = BLKNOD.IMAT(e);
    if (m <= 0) return false;
    return m >= 900 || BLKNOD.DIFF(m, 1) != 0.0f;
}

int32_t vertex_of(int32_t node) { return node > 0 ? BLKNOD.NBC(node) : 0; }

[[noreturn]] void unsatisfied(int32_t ne, int32_t lcol, int32_t lcmax, double sum) {
    static const io::Format lcol_line("'   LCOL =', I5");
    // The two report lines go to the error stream before the console line.
    io::write_error_line("  UNSATISFIED ELIMINATION ERROR STOP");
    io::write_error_line(io::format_lines(lcol_line, io::Items{lcol}).at(0));
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("ne,lcol,lcmax="), ne, lcol, lcmax, sum, ne + 1});
    io::stop_text_error("Unsatisfied elimination error in EOPTS");
}

}  // namespace

void EOPTS(const int32_t* order, int32_t* work, int32_t ne, int32_t nszf, double& sum, int32_t& width) {
    for (int32_t q = 1; q <= nszf; ++q) BLKSOL.LASTEL(q) = 0;
    const auto listed = [ne](int32_t e) { return e >= 1 && e <= ne; };
    // Backward: an element whose third node is 0 counts its first two nodes.
    for (int32_t k = ne - 1; k >= 0; --k) {
        const int32_t e = order[k];
        if (!listed(e) || !takes_part(e)) continue;
        const int32_t nn = BLKNOD.NOP(e, 3) == 0 ? 2 : BLKNOD.NCORN(e);
        for (int32_t j = 1; j <= nn; ++j) {
            const int32_t q = vertex_of(BLKNOD.NOP(e, j));
            if (q > 0 && BLKSOL.LASTEL(q) == 0) BLKSOL.LASTEL(q) = e;
        }
    }
    // Forward: the front is a list in order of entry; after each element its ready equations
    // leave it, first ready first, the size before each removal squared into the sum.
    int32_t* front = work;
    int32_t* in_front = work + nszf;  // 1..nszf
    std::fill(in_front + 1, in_front + nszf + 1, 0);
    int32_t size = 0;
    width = 0;
    sum = 0.0;
    for (int32_t k = 0; k < ne; ++k) {
        const int32_t e = order[k];
        if (!listed(e) || !takes_part(e)) continue;
        for (int32_t j = 1; j <= BLKNOD.NCORN(e); ++j) {
            const int32_t q = vertex_of(BLKNOD.NOP(e, j));
            if (q <= 0 || in_front[q]) continue;
            in_front[q] = 1;
            front[size++] = q;
        }
        width = std::max(width, size);
        int32_t kept = 0;
        for (int32_t i = 0; i < size; ++i) {
            const int32_t q = front[i];
            if (BLKSOL.LASTEL(q) == e) {
                const double before = size - (i - kept);
                sum += before * before;
                in_front[q] = 0;
            } else {
                front[kept++] = q;
            }
        }
        size = kept;
    }
    if (size > 0) unsatisfied(ne, size, width, sum);
}

}  // namespace model
