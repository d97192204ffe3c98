/*
 * Gives tests an isolated place to run, a way to launch a program and collect its results, and
 * small builders and parsers for text in fixed columns or with CR LF ends. Several helpers are
 * guards that change process-wide state (current directory, file-size limit, signal handling) and
 * restore it when destroyed, so their lifetimes should nest. A program run passes all three
 * standard streams through files in the given directory, which are read back and deleted once the
 * child has ended.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "io/channels.hpp"

namespace testsupport {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once and the counter separates
    // directories within one process; a leftover directory of the same name is cleared before use.
    path_ = fs::temp_directory_path() /
            ("vordelmax-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The working directory is moved back before the tree is deleted. The error_code overloads
    // keep a failure here from throwing out of the destructor.
    if (entered_) fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

void ScratchDir::enter() {
    // Only the first call records where to return to; a second call would otherwise save the
    // current directory of that moment, possibly the scratch directory itself.
    if (!entered_) previous_ = fs::current_path();
    fs::current_path(path_);
    entered_ = true;
}

void ScratchTest::SetUp() {
    dir.enter();
    io::set_console(&console_in, &console);
}

void ScratchTest::TearDown() {
    // Runs before the fixture's members are destroyed, so channels are closed while their
    // directory still exists and the console lets go of the two streams before they go.
    io::close_all();
    io::set_console(nullptr, nullptr);
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                      const std::string& input, long long file_size_limit) {
    // Output goes to files in the scratch area so that large outputs cannot block the child.
    fs::path out_path = dir / ".stdout.capture", err_path = dir / ".stderr.capture", in_path = dir / ".stdin.feed";
    write_file(in_path, input);
    // posix_spawn, not fork: a fork copies the page tables of the model's large blocks and
    // makes every later write to them fault, which costs seconds per child.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order added: the three opens come before the change
    // of directory, so a relative `dir` still resolves from the parent's current directory.
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = 0;
    {
        // A limit on the child's file sizes is set here for the spawn: the child inherits it, and
        // SIGXFSZ stays ignored across its exec.
        std::optional<FileSizeLimit> limit;
        // The input file is already written, so the limit cannot cut it short, and the block's end
        // lifts the limit from this process before the captures are read.
        if (file_size_limit >= 0) limit.emplace(file_size_limit);
        spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), ::environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    RunResult r;
    if (spawned != 0) {
        r.status = 127;  // as a shell reports a program it cannot run
    } else {
        int wstatus = 0;
        ::waitpid(pid, &wstatus, 0);
        // A child ended by a signal is reported as a shell would: signal 9 gives 137.
        r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    std::error_code ec;
    fs::remove(out_path, ec);
    fs::remove(err_path, ec);
    fs::remove(in_path, ec);
    return r;
}

FileSizeLimit::FileSizeLimit(long long bytes) {
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    soft_ = (long long)old.rlim_cur;
    hard_ = (long long)old.rlim_max;
    handler_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; keeping the hard one lets the destructor raise it again
    // without privilege.
    const struct rlimit lim = {rlim_t(bytes), old.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    const struct rlimit old = {rlim_t(soft_), rlim_t(hard_)};
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler_);
}

fs::path data_path(const std::string& rel) { return fs::path(VORDELMAX_TEST_DATA) / rel; }

// An exit status holds eight bits: 7511 becomes 87, while 512, which would wrap to 0 and look like
// success, becomes 255.
int code_status(int code) { return code % 256 == 0 ? 255 : code % 256; }

std::string card(std::string_view id, const std::vector<std::string>& fields) {
    std::string s(id);
    s.resize(std::max<std::size_t>(s.size(), 8), ' ');
    // "12" gets six leading blanks; a field of eight or more characters goes in whole, so a longer
    // one shifts the columns after it.
    for (const std::string& f : fields) s.append(f.size() < 8 ? 8 - f.size() : 0, ' ').append(f);
    return s;
}

std::string crlf_text(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s.append(l).append("\r\n");
    return s;
}

std::vector<std::string> crlf_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line without line end: " << bytes.substr(start);
            break;
        }
        std::string line = bytes.substr(start, end - start);
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "no CR LF: " << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string without_timing_lines(const std::string& listing) {
    std::istringstream in(listing);
    std::string kept;
    // The line end is added back to each kept line, so the result ends in a newline even if the
    // listing did not.
    for (std::string line; std::getline(in, line);)
        if (line.find("TIME IN") == std::string::npos) kept += line + "\n";
    return kept;
}

EndlessPipe::EndlessPipe(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_.string());
    writer_ = std::thread([this, p = path_] {
        // The reader's close ends the writes with EPIPE instead of the signal, which is held
        // on this thread alone.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        // Blocks until a reader opens the pipe.
        const int fd = ::open(p.c_str(), O_WRONLY);
        if (fd >= 0) {
            static const char zeros[65536] = {};
            while (::write(fd, zeros, sizeof zeros) > 0) {}
            ::close(fd);
        }
        done_ = true;
    });
}

EndlessPipe::~EndlessPipe() {
    // A writer still waiting for a reader is given one that leaves at once, until it has ended.
    while (!done_) {
        // A non-blocking read open succeeds without a writer and releases one waiting in its own
        // open; closing it then makes the writes fail. It repeats because the thread may not have
        // reached its open yet.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer_.join();
    std::filesystem::remove(path_);
}

}  // namespace testsupport
