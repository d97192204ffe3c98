// The listing of one station-weights step on a grid of 100,000 nodes and 45,000 elements: the
// mass sums, the mass table and the node table of five tracers.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blktim.hpp"
#include "model/control/prtres.hpp"

namespace {

using namespace model;

constexpr int CHANNEL = 3;

void set_up() {
    BLK1.LOUT = CHANNEL;
    BLK1.NQAL = 5;
    BLK1.NP = BLK1.NPSURF = 100000;
    BLK1.NE = 45000;
    BLK1.ICYC = BLK1.NCYC = BLK1.NPRTF = 1;
    BLKTIM.IVREC = 1;
    for (int32_t k = 1; k <= 5; ++k) {
        BLKCON.IPASSK(k) = 1;
        for (int32_t e = 1; e <= BLK1.NE; ++e) BLKLOD.EMASS(e, k) = 0.5 * k;
    }
    for (int32_t n = 1; n <= BLK1.NP; ++n) {
        BLKNOD.NDEP(n) = 1;
        BLKNOD.DEP(n) = 2.0f;
        for (int32_t k = 1; k <= 5; ++k) BLKNOD.CONC(k, n) = 1.0e-5f * float(n * k % 100000);
    }
}

void BM_PrtresDriverStep(benchmark::State& state) {
    set_up();
    for (auto _ : state) {
        io::open(CHANNEL, "bench_listing.txt", io::Status::Unknown);
        float t = 0.0f;
        PRTRES(t);
        io::close(CHANNEL);
    }
    io::remove_file("bench_listing.txt");
    state.SetItemsProcessed(state.iterations() * BLK1.NP);
}
BENCHMARK(BM_PrtresDriverStep)->Unit(benchmark::kMillisecond);

}  // namespace
