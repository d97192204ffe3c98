// Element reordering of the whole-run benchmark's grid: the generated estuary of 82,171 nodes
// and 39,330 elements (mostly 6-node triangles, numbered along the channel), read by the model's
// geometry reader; every node used by an element carries an equation. Each iteration starts
// again from the geometry file's order. Arguments: the reordering option (1 pseudo-diameter starts,
// 2 narrowest level structure).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blknod.hpp"
#include "model/common/reset.hpp"
#include "model/mesh/elreord.hpp"
#include "model/mesh/eopts.hpp"
#include "model/mesh/getgeoms.hpp"

namespace fs = std::filesystem;

namespace {

using namespace model;

constexpr int GEOMETRY_CHANNEL = 60;

bool run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
}

// The whole run's estuary, in a scratch directory that is also the current one (the cache file
// goes there). Empty `error` when the mesh is in the model's blocks.
struct Estuary {
    fs::path dir;
    std::string error;
    std::vector<int32_t> file_order;
    Estuary() {
        char tmpl[] = "/tmp/vordelmax-elreord-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            error = "no scratch directory";
            return;
        }
        dir = tmpl;
        if (!run(VORDELMAX_PYTHON,
                 {std::string(VORDELMAX_SOURCE_DIR) + "/tools/make_estuary.py", dir.string(), "--cells", "690", "30",
                  "--triangles", "most", "--polygons", "40", "3", "--stations", "99"},
                 dir) ||
            !run(std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite", {"grid.txt", "grid.bin"}, dir)) {
            error = "estuary generator or geometry writer failed";
            return;
        }
        fs::current_path(dir);
        read_mesh();
    }
    ~Estuary() {
        io::close_all();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void read_mesh() {
        reset_mesh_arrays();
        io::open(GEOMETRY_CHANNEL, "grid.bin", io::Status::Old, io::Form::Binary);
        BLK1.IGEO = GEOMETRY_CHANNEL;
        int32_t npf = 0, nef = 0, nclf = 0;
        try {
            GETGEOMS(npf, nef, nclf);
        } catch (const io::Stop& s) {
            error = "geometry reader stopped: " + s.message;
            return;
        }
        BLK1.NP = npf;
        BLK1.NE = nef;
        BLK1.NSZF = 0;
        for (int32_t e = 1; e <= nef; ++e) {
            int32_t n = 0;
            while (n < 8 && BLKNOD.NOP(e, n + 1) != 0) ++n;
            BLKNOD.NCORN(e) = n;
            BLKNOD.DIFF(BLKNOD.IMAT(e), 1) = 1.0f;
            for (int j = 1; j <= n; ++j) BLKNOD.NBC(BLKNOD.NOP(e, j)) = 1;
        }
        for (int32_t p = 1; p <= npf; ++p) {
            if (BLKNOD.NBC(p) != 0) BLKNOD.NBC(p) = ++BLK1.NSZF;
        }
        file_order.assign(BLKNOD.ELORD.data(), BLKNOD.ELORD.data() + nef);
    }
};

Estuary& estuary() {
    static Estuary e;
    return e;
}

int32_t front_width() {
    static std::vector<int32_t> work;
    work.assign(2 * std::size_t(BLK1.NSZF) + 1, 0);
    double sum = 0;
    int32_t width = 0;
    EOPTS(BLKNOD.ELORD.data(), work.data(), BLK1.NE, BLK1.NSZF, sum, width);
    return width;
}

void BM_Elreord(benchmark::State& state) {
    Estuary& est = estuary();
    if (!est.error.empty()) {
        state.SkipWithError(est.error.c_str());
        return;
    }
    const int32_t option = int32_t(state.range(0));
    std::copy(est.file_order.begin(), est.file_order.end(), BLKNOD.ELORD.data());
    const int32_t before = front_width();
    for (auto _ : state) {
        std::copy(est.file_order.begin(), est.file_order.end(), BLKNOD.ELORD.data());
        ELREORD(option);
    }
    state.counters["elements"] = BLK1.NE;
    state.counters["equations"] = BLK1.NSZF;
    state.counters["front_before"] = before;
    state.counters["front_after"] = front_width();
}
BENCHMARK(BM_Elreord)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
