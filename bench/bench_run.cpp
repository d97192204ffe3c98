// The whole station-weights run as a user makes it: the program as a subprocess on a generated
// estuary of about 82,000 nodes and 39,000 elements (mostly 6-node triangles, numbered along
// the channel) and 120 polygons. With 99 stations (20 model runs) on the machine's thread count
// and on 1, 2, 4 and 8 threads; with 30 stations (6 model runs) pinned to one processor, as a
// batch job given one core runs it. Each figure is the whole process's wall time. The inputs are
// generated once per process (estuary generator, geometry writer) in a scratch directory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Child {
    int status = -1;    // exit status, 128 + signal when killed
    double user_s = 0;  // the child's CPU time
    double system_s = 0;
};

// Runs `program` with `args` in `dir`, output to files there; `threads` > 0 sets the program's
// thread count (VORDELMAX_THREADS), 0 leaves the program's own; `pinned` runs it on one
// processor (the first of those this process may use), its thread count left to the program.
Child run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir, int threads = 0,
          bool pinned = false) {
    pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        if (pinned) {
            cpu_set_t allowed;
            CPU_ZERO(&allowed);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) ::_exit(126);
            int first = 0;
            while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(126);
        }
        if (threads > 0) ::setenv("VORDELMAX_THREADS", std::to_string(threads).c_str(), 1);
        else ::unsetenv("VORDELMAX_THREADS");
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int ws = 0;
    rusage ru{};
    ::wait4(pid, &ws, 0, &ru);
    Child c;
    c.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    c.user_s = double(ru.ru_utime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec);
    c.system_s = double(ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_stime.tv_usec);
    return c;
}

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The scratch directory with the run's inputs for `stations` stations; empty path when
// generating failed.
struct Inputs {
    fs::path dir;
    std::string error;
    explicit Inputs(int stations) {
        char tmpl[] = "/tmp/vordelmax-bigrun-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            error = "no scratch directory";
            return;
        }
        const fs::path d = tmpl;
        Child g = run(VORDELMAX_PYTHON,
                      {std::string(VORDELMAX_SOURCE_DIR) + "/tools/make_estuary.py", d.string(), "--cells", "690", "30",
                       "--triangles", "most", "--polygons", "40", "3", "--stations", std::to_string(stations)},
                      d);
        if (g.status != 0) {
            error = "estuary generator failed: " + read(d / "stderr.txt");
            return;
        }
        g = run(std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite", {"grid.txt", "grid.bin"}, d);
        if (g.status != 0) {
            error = "geometry writer failed: " + read(d / "stderr.txt");
            return;
        }
        dir = d;
    }
    ~Inputs() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// The whole run on inputs, `threads` as run() takes them; the figure is the wall time of each
// run, the children's CPU times beside it.
void whole_run(benchmark::State& state, const Inputs& inputs, int threads, bool pinned) {
    if (inputs.dir.empty()) {
        state.SkipWithError(inputs.error.c_str());
        return;
    }
    double user = 0, system = 0;
    for (auto _ : state) {
        Child c = run(VORDELMAX_BINARY, {"input.txt"}, inputs.dir, threads, pinned);
        if (c.status != 0) {
            state.SkipWithError(("the program ended with status " + std::to_string(c.status)).c_str());
            return;
        }
        user += c.user_s;
        system += c.system_s;
    }
    // A weights file of the header and two lines per polygon.
    const std::string w = read(inputs.dir / "weights.csv");
    long lines = 0;
    for (char ch : w) lines += ch == '\n';
    if (lines != 1 + 2 * 120) state.SkipWithError(("weights file of " + std::to_string(lines) + " lines").c_str());
    const double n = double(state.iterations());
    state.counters["child_user_s"] = user / n;
    state.counters["child_sys_s"] = system / n;
}

void BM_WholeRun99Stations(benchmark::State& state) {
    static const Inputs inputs(99);
    whole_run(state, inputs, int(state.range(0)), false);
}
// Argument: the thread count (0: the program's default, as many as the machine has processors).
BENCHMARK(BM_WholeRun99Stations)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8);

// The same grid with 30 stations on one processor, the program's thread count its own.
void BM_WholeRun30StationsOneProcessor(benchmark::State& state) {
    static const Inputs inputs(30);
    whole_run(state, inputs, 0, true);
}
BENCHMARK(BM_WholeRun30StationsOneProcessor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
