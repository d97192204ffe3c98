#include "model/solver/resol.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/input/elapsed.hpp"
#include "model/solver/elimination.hpp"
#include "model/solver/front.hpp"
#include "model/solver/storedfactor.hpp"
#include "model/solver/xwrt.hpp"

namespace model {

namespace {

constexpr int32_t NMAX = int32_t(MFRNT);
constexpr std::size_t R1LD = MEQ + 1;  // leading dimension of R1 (rows 0..MEQ)

// The reduction of `R1` by stored equation m, whose entries start at word ipt, for members
// 1..nqg: the pivot equation's value divided by the pivot, then every other equation of its
// stored front less the quotient times its pivot-column entry. No value is dropped.
void reduce_with_stored(int32_t m, int32_t ipt, int32_t nqg) {
    const auto& B = BLKBUF;
    const int lcol = B.LCOLB(m);
    const int p0 = B.LPIVB(m) - 1;
    const float piv = B.PIVB(m);
    const int32_t* h = B.HDRB.data() + ipt;
    const float* c = B.COLB.data() + ipt;
    const std::size_t e = std::size_t(std::abs(h[p0]));
    float* r1 = BLKSOL.R1.data();
    for (int32_t k = 0; k < nqg; ++k) {
        float* x = r1 + std::size_t(k) * R1LD;
        const float q = x[e] / piv;
        x[e] = q;
        for (int t = 0; t < lcol; ++t)
            if (t != p0 && h[t] != 0) x[std::abs(h[t])] = x[std::abs(h[t])] - q * c[t];
    }
}

// The forward reduction: the stored equations 1..nszf of call r in turn. Where an equation
// would have to be read from a buffer file, XRED stops the run.
void reduce_forward(ResolCall& r) {
    auto& B = BLKBUF;
    const int32_t words = buffer_words();
    int32_t ipt = 0;
    for (int32_t m = 1; m <= r.nszf; ++m) {
        if (ipt >= words - NMAX || m > int32_t(MEQ)) XRED(BLK1.IBUFU, r.block, r.nps);
        reduce_with_stored(m, ipt, r.nqg);
        ipt += B.LCOLB(m);
        B.NEQB = m;
    }
    B.IPT = ipt;
}

}  // namespace

bool factor_is_usable(int32_t nps, int32_t iresl) {
    if (!STORED_FACTOR.serves(nps, iresl)) return false;
    // Within the saved-step table the recorded block must be the one in memory.
    if (iresl >= 1 && iresl <= int32_t(MSAVST)) return BLKXYZ.NBLKS == BLKSAV.NRECL(iresl, nps);
    return true;
}

ResolCall resol_entry() {
    ResolCall r;
    ELAPSED(r.t_entry);
    BLK1.IBUFU = BUFFER_CHANNEL;
    auto& B = BLKBUF;
    B.NEQB = 0;
    B.MXEQ = int32_t(MEQ);
    r.nps = BLKCON.NPS;
    r.usable = factor_is_usable(r.nps, BLKSAV.IRESL(r.nps));
    r.nszf = BLK1.NSZF;
    r.nqg = BLKCON.NQG;
    ELAPSED(r.t_el0);
    return r;
}

void note_order_gap(int32_t i) {
    io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("nell="), i, std::string_view("n="), int32_t(0)});
}

void resol_check(ResolCall& r) {
    if (!r.usable) XRED(BLK1.IBUFU, r.block, r.nps);
}

void list_resol_section(const ResolCall& r, float t_el1) {
    static const io::Format timing("20X,A32,F10.3");
    const int lout = BLK1.LOUT;
    float t_now = 0.0f;
    ELAPSED(t_now);
    io::write(lout, timing, io::Items{std::string_view("TIME IN FORWARD SECTION OF RESOL"), t_now - r.t_entry});
    io::write(lout, timing, io::Items{std::string_view("TOTAL TIME IN   ELEMENTS        "), t_el1 - r.t_el0});
}

void RESOL(int32_t& MODE, ElementRoutine element) {
    ResolCall r = resol_entry();
    resol_elements([&MODE, element](int32_t N) {
        int32_t n = N, mode = MODE;
        element(n, mode);
    });
    float t_el1 = 0.0f;
    ELAPSED(t_el1);
    resol_check(r);
    reduce_forward(r);
    list_resol_section(r, t_el1);
    back_substitute(r.nszf, r.nqg);
}

}  // namespace model
