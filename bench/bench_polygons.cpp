// The polygon steps on a grid of the size the program is built for: 120 polygons with wavy
// many-vertex sides over about 82,000 nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>

#include "driver/driver_data.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polygeom.hpp"
#include "io/channels.hpp"

namespace {

constexpr int LOG = 9;

struct Case {
    std::vector<double> XG, YG;
    driver::Polygons poly;
    driver::Search search;
};

// A 20 km x 8 km strip; nodes on a jittered 410 x 200 lattice; polygons a 12 x 10 partition
// whose cell sides are wavy lines of 9 vertices each (36 vertices per polygon).
Case make_case() {
    Case c;
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const int NX = 410, NY = 200;
    const double W = 20000.0, H = 8000.0;
    for (int i = 0; i < NX; ++i)
        for (int j = 0; j < NY; ++j) {
            c.XG.push_back((i + 0.5 + jitter(gen)) * W / NX);
            c.YG.push_back((j + 0.5 + jitter(gen)) * H / NY);
        }
    const int PX = 12, PY = 10, SEG = 9;
    // Corner (a, b) of the partition and a point along a side, moved by a wave that is the
    // same for both polygons sharing the side.
    auto vx = [&](double a, double b) { return a * W / PX + 60.0 * std::sin(b * 2.1 + a * 0.7); };
    auto vy = [&](double a, double b) { return b * H / PY + 45.0 * std::sin(a * 1.7 + b * 0.9); };
    c.poly.NPOLY = PX * PY;
    c.poly.PX = driver::Table<double>(c.poly.NPOLY, driver::MAXVERT);
    c.poly.PY = driver::Table<double>(c.poly.NPOLY, driver::MAXVERT);
    int p = 0;
    for (int i = 0; i < PX; ++i)
        for (int j = 0; j < PY; ++j) {
            ++p;
            int v = 0;
            auto add = [&](double a, double b) {
                ++v;
                c.poly.PX(p, v) = vx(a, b);
                c.poly.PY(p, v) = vy(a, b);
            };
            for (int s = 0; s < SEG; ++s) add(i + double(s) / SEG, j);
            for (int s = 0; s < SEG; ++s) add(i + 1, j + double(s) / SEG);
            for (int s = 0; s < SEG; ++s) add(i + 1 - double(s) / SEG, j + 1);
            for (int s = 0; s < SEG; ++s) add(i, j + 1 - double(s) / SEG);
            c.poly.NV.push_back(v);
        }
    driver::polygon_centroids(c.poly, c.search);
    return c;
}

Case& shared_case() {
    static Case c = make_case();
    return c;
}

struct Quiet {
    std::ostringstream out;
    std::istringstream in;
    Quiet() {
        io::set_console(&in, &out);
        io::open(LOG, "/dev/null", io::Status::Unknown, io::Form::Text);
    }
    ~Quiet() {
        io::close(LOG);
        io::set_console(nullptr, nullptr);
    }
};

void BM_NodesInsidePolygons(benchmark::State& state) {
    Case& c = shared_case();
    Quiet quiet;
    for (auto _ : state) {
        driver::polygon_nodes(c.poly, c.XG, c.YG, {}, c.search, LOG);
        benchmark::DoNotOptimize(c.search.NPTS.data());
    }
    long total = 0;
    for (int32_t n : c.search.NPTS) total += n;
    state.counters["nodes"] = double(c.XG.size());
    state.counters["inside"] = double(total);
}
BENCHMARK(BM_NodesInsidePolygons)->Unit(benchmark::kMillisecond);

void BM_NearestNodeToCentroids(benchmark::State& state) {
    Case& c = shared_case();
    Quiet quiet;
    for (auto _ : state) {
        driver::centroid_nodes(c.poly, c.XG, c.YG, {}, c.search, LOG);
        benchmark::DoNotOptimize(c.search.NODEC.data());
    }
}
BENCHMARK(BM_NearestNodeToCentroids)->Unit(benchmark::kMillisecond);

}  // namespace
