// Channels: statuses, CR LF line ends, the default "fort.N" file, rewind and backspace,
// reads at end of file, failed opens, scratch files, framed and raw binary records.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "test_support.hpp"

namespace {

using testsupport::outcome_of;
using testsupport::read_file;
using testsupport::write_file;
namespace fs = std::filesystem;

struct ChannelTest : ::testing::Test {
    testsupport::ScratchDir dir{"channels"};
    void SetUp() override { dir.enter(); }
    void TearDown() override { io::close_all(); }
};

TEST_F(ChannelTest, TextLinesEndCrLfAndUnknownEndsAfterLastRecord) {
    static const io::Format row("I8, 2F10.4");
    write_file("t.txt", "an old longer content that must disappear\r\nline 2\r\nline 3\r\n");
    io::open(10, "t.txt   ", io::Status::Unknown);
    EXPECT_EQ(io::channel_name(10), "t.txt");
    io::write(10, row, io::Items{int32_t(1), 0.5f, -2.25});
    io::write_line(10, "end");
    io::close(10);
    EXPECT_EQ(read_file("t.txt"), "       1    0.5000   -2.2500\r\nend\r\n");
    // Reading: the CR before the LF is not part of the line; a last line without LF counts.
    write_file("r.txt", "abc\r\nde\nlast");
    io::open(11, "r.txt", io::Status::Old);
    std::string l;
    ASSERT_TRUE(io::read_line(11, l));
    EXPECT_EQ(l, "abc");
    ASSERT_TRUE(io::read_line(11, l));
    EXPECT_EQ(l, "de");
    ASSERT_TRUE(io::read_line(11, l));
    EXPECT_EQ(l, "last");
    EXPECT_FALSE(io::read_line(11, l));
    io::close(11, true);
    EXPECT_FALSE(io::file_exists("r.txt"));
}

TEST_F(ChannelTest, LinesFormattedAheadAreWrittenAsWriteWritesThem) {
    // Several lines from one description (a literal, a new line per reversion, a T move back
    // over written text), appended twice, written on a file and on the console.
    static const io::Format f("'A', I3, T2, 'xy', /, (2F6.2)");
    const io::Items items{int32_t(7), 1.5f, -0.25, 2.0f, 3.0f, 4.0f};
    io::write(20, f, items);
    io::write(20, f, items);
    io::close(20);
    io::TextLines ahead;
    io::append_lines(f, items, ahead);
    io::append_lines(f, items, ahead);
    ASSERT_EQ(ahead.count(), 8u);
    EXPECT_EQ(ahead.line(0), "Axy7");
    EXPECT_EQ(ahead.line(3), "  4.00");
    EXPECT_EQ(ahead.line(7), "  4.00");
    io::open(21, "ahead.txt", io::Status::New);
    io::write_lines(21, ahead);
    io::close(21);
    EXPECT_EQ(read_file("ahead.txt"), read_file("fort.20"));
    EXPECT_EQ(read_file("ahead.txt"),
              "Axy7\r\n  1.50 -0.25\r\n  2.00  3.00\r\n  4.00\r\n"
              "Axy7\r\n  1.50 -0.25\r\n  2.00  3.00\r\n  4.00\r\n");
    std::ostringstream console;
    io::set_console(nullptr, &console);
    io::write_lines(io::CONSOLE_OUT, ahead);
    io::write(io::CONSOLE_OUT, f, items);
    io::set_console(nullptr, nullptr);
    EXPECT_EQ(console.str(),
              "Axy7\n  1.50 -0.25\n  2.00  3.00\n  4.00\n"
              "Axy7\n  1.50 -0.25\n  2.00  3.00\n  4.00\n"
              "Axy7\n  1.50 -0.25\n  2.00  3.00\n  4.00\n");
}

TEST_F(ChannelTest, CardsReadAsIdAndDataThenFields) {
    write_file("c.txt", "GE             7     1.5\r\nshort\r\n");
    io::open(5, "c.txt", io::Status::Old);
    static const io::Format card("A8, A72");
    std::string id(8, ' '), data(72, ' ');
    io::read(5, card, io::Targets{io::text(id, 8), io::text(data, 72)});
    int32_t n = 0;
    float v[8];
    io::read_text(data, io::Format("I8, 8F8.0"), io::Targets{&n}.add(v, 8));
    EXPECT_EQ(id, "GE      ");
    EXPECT_EQ(n, 7);
    EXPECT_EQ(v[0], 1.5f);
    io::read(5, card, io::Targets{io::text(id, 8), io::text(data, 72)});
    EXPECT_EQ(id, "short   ");
    EXPECT_EQ(data, std::string(72, ' '));
    EXPECT_EQ(io::try_read(5, card, io::Targets{io::text(id, 8)}), io::ReadStatus::EndOfFile);
    testsupport::Outcome s = outcome_of([&] { io::read(5, card, io::Targets{io::text(id, 8)}); });
    EXPECT_EQ(s.status, 24);
    EXPECT_NE(s.message.find("24"), std::string::npos);
    EXPECT_NE(s.message.find("CHANNEL 5"), std::string::npos);
    EXPECT_NE(s.message.find("c.txt"), std::string::npos);
}

// A fixed-field read sees each tab as the blanks up to the next tab stop (columns 9, 17, ...),
// or, read in character columns, as one column; the line as it stands in the file, tabs kept,
// stays at hand until the next read, and free-format reads and raw line reads see the tabs
// themselves.
TEST_F(ChannelTest, TabsOfFixedFieldReadsMoveToTheNextField) {
    struct Case {
        std::string line, expanded;
    } cases[] = {
        {"IC\t0\t0.3", "IC      0       0.3"},        {"\t1.5", "        1.5"},
        {"12345678\t2", "12345678        2"},  // a tab at a stop still moves a whole field on
        {"a\t\tb", "a" + std::string(15, ' ') + "b"}, {"DT      1.", "DT      1."},
    };
    std::string text;
    for (const Case& c : cases) text += c.line + "\r\n";
    write_file("tabs.txt", text + "1\t2\r\n");
    io::open(5, "tabs.txt", io::Status::Old);
    static const io::Format whole("A80");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string got(80, ' ');
        io::read(5, whole, io::Targets{io::text(got, 80)});
        EXPECT_EQ(got, c.expanded + std::string(80 - c.expanded.size(), ' '));
        EXPECT_EQ(io::last_line_read(5), c.line);
    }
    int32_t a = 0, b = 0;
    io::read_free(5, io::Targets{&a, &b});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(io::last_line_read(5), "1\t2");
    // Read in character columns, a tab is one column like any other character.
    io::rewind(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string got(80, ' ');
        io::read(5, whole, io::Targets{io::text(got, 80)}, io::Tabs::OneColumn);
        EXPECT_EQ(got, c.line + std::string(80 - c.line.size(), ' '));
    }
}

TEST_F(ChannelTest, ErrorTerminationsNameNumberChannelAndFile) {
    testsupport::Outcome s = outcome_of([] { io::open(3, "missing.dat", io::Status::Old); });
    EXPECT_EQ(s.status, 29);
    EXPECT_NE(s.message.find("29"), std::string::npos);
    EXPECT_NE(s.message.find("CHANNEL 3"), std::string::npos);
    EXPECT_NE(s.message.find("missing.dat"), std::string::npos);
    EXPECT_FALSE(io::try_open(3, "missing.dat", io::Status::Old));
    EXPECT_FALSE(io::file_exists("missing.dat"));
    write_file("bad.txt", "   12x  \r\n");
    io::open(4, "bad.txt", io::Status::Old);
    int32_t n;
    s = outcome_of([&] { io::read(4, io::Format("I8"), io::Targets{&n}); });
    EXPECT_EQ(s.status, 64);
    EXPECT_NE(s.message.find("bad.txt"), std::string::npos);
    io::rewind(4);
    EXPECT_EQ(outcome_of([&] { io::read_free(4, io::Targets{&n}); }).status, 59);
    s = outcome_of([&] { io::write(9, io::Format("I5"), io::Items{1.5f}); });
    EXPECT_EQ(s.status, 61);
    EXPECT_NE(s.message.find("fort.9"), std::string::npos);
}

// Where a call that may end the run is made: in the test process, or in a child process that
// first takes away its own room for another open file or, run as root, gives up root's rights
// (user and group 65534, "nobody"), or whose standard input is its own memory (every read at
// offset 0 fails with EIO). The test process keeps its own limits, rights and input.
enum class Place { Here, ChildWithoutFreeFiles, UnprivilegedChild, ChildReadingFailingInput };

// Readies the child for the call; false when it cannot.
bool ready_child(Place place) {
    if (place == Place::ChildWithoutFreeFiles) {
        struct rlimit lim {};
        if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return false;
        lim.rlim_cur = 0;  // the files open stay usable; no other can be opened
        return ::setrlimit(RLIMIT_NOFILE, &lim) == 0;
    }
    if (place == Place::ChildReadingFailingInput) {
        const int fd = ::open("/proc/self/mem", O_RDONLY);
        return fd >= 0 && ::dup2(fd, 0) == 0;
    }
    return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

// Exit statuses of the child that are no stop's: the call returned, the child was not readied.
constexpr int RETURNED = 125, NOT_READY = 126;

// How `call` ended, made at `place`. A child makes the call itself, with no exec (the C
// library's allocator and streams stay usable after a fork), sends the stop's message through a
// pipe and ends with the stop's status.
testsupport::Outcome outcome_at(Place place, const std::function<void()>& call) {
    if (place == Place::Here) return outcome_of(call);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        int status = NOT_READY;
        if (ready_child(place)) {
            const testsupport::Outcome o = outcome_of(call);
            status = o.stopped ? o.status : RETURNED;
            for (std::size_t at = 0; at < o.message.size();) {
                const ssize_t n = ::write(pipe_fds[1], o.message.data() + at, o.message.size() - at);
                if (n <= 0) break;
                at += std::size_t(n);
            }
        }
        ::_exit(status);
    }
    ::close(pipe_fds[1]);
    testsupport::Outcome o;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) o.message.append(buf, std::size_t(n));
    ::close(pipe_fds[0]);
    int w = 0;
    ::waitpid(pid, &w, 0);
    o.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    o.stopped = o.status != RETURNED;
    if (!o.stopped) o.status = -1;
    return o;
}

// Every open that fails ends the run with error 29 naming the channel and the file, and says
// why: "FILE NOT FOUND" for a missing file, else the system's reason for that open, whatever
// the status, the form, or the open at a channel's first write that makes "fort.N".
TEST_F(ChannelTest, FailedOpenSaysWhy) {
    write_file("there.txt", "a line\r\n");
    write_file("locked.txt", "a line\r\n");
    write_file("read-only.txt", "a line\r\n");
    fs::create_directory("adir");
    fs::create_directory("fort.12");
    fs::permissions(dir.path(), fs::perms(0755));  // an unprivileged child can reach the files
    fs::permissions("locked.txt", fs::perms::none);
    fs::permissions("read-only.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto open = [](int channel, std::string name, io::Status status, io::Form form = io::Form::Text) {
        return [=] { io::open(channel, name, status, form); };
    };
    const auto first_write = [](int channel) { return [=] { io::write_line(channel, "a line"); }; };
    const auto report = [](const std::string& reason, int channel, const std::string& name) {
        return "I/O ERROR 29: " + reason + ", CHANNEL " + std::to_string(channel) + ", FILE \"" + name + "\"";
    };
    using S = io::Status;
    using F = io::Form;
    const Place here = Place::Here, no_file = Place::ChildWithoutFreeFiles, user = Place::UnprivilegedChild;
    struct Case {
        const char* what;
        Place place;
        std::function<void()> call;
        std::string message;  // empty: the open succeeds
    } cases[] = {
        {"a missing file, OLD", here, open(3, "missing.dat", S::Old), report("FILE NOT FOUND", 3, "missing.dat")},
        {"a missing folder, UNKNOWN", here, open(4, "nodir/new.txt", S::Unknown),
         report("FILE NOT FOUND", 4, "nodir/new.txt")},
        {"a directory, OLD, raw", here, open(5, "adir   ", S::Old, F::Binary), report("Is a directory", 5, "adir")},
        {"a directory, UNKNOWN, framed", here, open(6, "adir", S::Unknown, F::Unformatted),
         report("Is a directory", 6, "adir")},
        {"a directory, REPLACE", here, open(7, "adir/", S::Replace), report("Is a directory", 7, "adir/")},
        {"a directory as fort.N", here, first_write(12), report("Is a directory", 12, "fort.12")},
        {"a regular file as a folder, OLD", here, open(8, "there.txt/inner.txt", S::Old),
         report("Not a directory", 8, "there.txt/inner.txt")},
        {"no free file, an existing file, OLD, raw", no_file, open(60, "there.txt", S::Old, F::Binary),
         report("Too many open files", 60, "there.txt")},
        {"no free file, an existing file, UNKNOWN, framed", no_file, open(61, "there.txt", S::Unknown, F::Unformatted),
         report("Too many open files", 61, "there.txt")},
        {"no free file, a new file, UNKNOWN", no_file, open(30, "made.txt", S::Unknown),
         report("Too many open files", 30, "made.txt")},
        {"no free file, a new file, NEW", no_file, open(31, "made.txt", S::New),
         report("Too many open files", 31, "made.txt")},
        {"no free file, SCRATCH", no_file, open(40, "ignored", S::Scratch), report("Too many open files", 40, "")},
        {"no free file, fort.N", no_file, first_write(13), report("Too many open files", 13, "fort.13")},
        {"unprivileged, an unreadable file, OLD", user, open(9, "locked.txt", S::Old),
         report("Permission denied", 9, "locked.txt")},
        {"unprivileged, a read-only file, REPLACE", user, open(10, "read-only.txt", S::Replace),
         report("Permission denied", 10, "read-only.txt")},
        {"unprivileged, a read-only file, OLD: opened for reading", user, open(11, "read-only.txt", S::Old), ""},
    };
    bool unprivileged_skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::Outcome o = outcome_at(c.place, c.call);
        if (c.place == user && o.status == NOT_READY) {
            unprivileged_skipped = true;
            continue;
        }
        EXPECT_EQ(o.stopped, !c.message.empty());
        EXPECT_EQ(o.status, c.message.empty() ? -1 : 29);
        EXPECT_EQ(o.message, c.message);
    }
    EXPECT_FALSE(fs::exists("made.txt"));
    EXPECT_FALSE(fs::exists("nodir"));
    EXPECT_TRUE(fs::is_empty("adir"));
    EXPECT_EQ(read_file("read-only.txt"), "a line\r\n");
    if (unprivileged_skipped) GTEST_SKIP() << "the child could not give up root's rights";
}

TEST_F(ChannelTest, UnopenedChannelWritesFortN) {
    io::write(124, io::Format("2I5, F10.1"), io::Items{int32_t(3), int32_t(4), 1.5f});
    io::write(124, io::Format("A"), io::Items{std::string_view("next")});
    io::close_all();
    EXPECT_EQ(read_file("fort.124"), "    3    4       1.5\r\nnext\r\n");
}

TEST_F(ChannelTest, RewindAndBackspaceOfTextAndFramedRecords) {
    io::open(20, "b.txt");
    for (const char* l : {"one", "two", "three"}) io::write_line(20, l);
    io::backspace(20);  // the file now ends after "two"
    io::write_line(20, "THREE");
    io::rewind(20);
    std::string l;
    ASSERT_TRUE(io::read_line(20, l));
    ASSERT_TRUE(io::read_line(20, l));
    io::backspace(20);
    ASSERT_TRUE(io::read_line(20, l));
    EXPECT_EQ(l, "two");
    io::backspace(20);
    io::backspace(20);
    ASSERT_TRUE(io::read_line(20, l));
    EXPECT_EQ(l, "one");
    io::close(20);
    EXPECT_EQ(read_file("b.txt"), "one\r\ntwo\r\nTHREE\r\n");

    io::open(21, "r.bin", io::Status::Unknown, io::Form::Unformatted);
    io::write_record(21, io::ByteWriter().i4(1).r8(2.5).bytes());
    io::write_record(21, io::ByteWriter().i2(-3).text("ab").bytes());
    io::write_record(21, {});
    io::backspace(21);
    io::backspace(21);
    std::vector<uint8_t> rec = io::read_record(21);
    io::ByteReader r(rec);
    EXPECT_EQ(r.i2(), -3);
    EXPECT_EQ(r.text(2), "ab");
    EXPECT_EQ(io::read_record(21).size(), 0u);
    io::rewind(21);
    io::read_record(21);  // a read that wants nothing skips the record
    EXPECT_EQ(io::ByteReader(io::read_record(21)).i2(), -3);
    io::close(21);
    EXPECT_EQ(read_file("r.bin"), std::string("\x0c\0\0\0\x01\0\0\0\0\0\0\0\0\0\x04\x40\x0c\0\0\0"
                                              "\x04\0\0\0\xfd\xff"
                                              "ab\x04\0\0\0"
                                              "\0\0\0\0\0\0\0\0",
                                              20 + 12 + 8));
}

TEST_F(ChannelTest, FramedReadsAtEndAndDamagedFrames) {
    io::open(22, "f.bin", io::Status::Unknown, io::Form::Unformatted);
    io::write_record(22, io::ByteWriter().i4(7).bytes());
    io::rewind(22);
    std::vector<uint8_t> b;
    EXPECT_TRUE(io::try_read_record(22, b));
    EXPECT_FALSE(io::try_read_record(22, b));
    EXPECT_EQ(outcome_of([] { io::read_record(22); }).status, 24);
    // Reading past the end of a record's bytes ends the run with 24 as well.
    std::vector<uint8_t> four{1, 0, 0, 0};
    EXPECT_EQ(outcome_of([&] { io::ByteReader(four, 22, "f.bin").r8(); }).status, 24);
    io::close(22);
    write_file("g.bin", std::string("\x08\0\0\0abcd", 8));  // count says 8, only 4 bytes follow
    io::open(23, "g.bin", io::Status::Old, io::Form::Unformatted);
    EXPECT_FALSE(io::try_read_record(23, b));
    // A damaged count of nearly 4 GB, or a raw read of as much, fails on the bytes the file
    // holds instead of claiming the memory first.
    write_file("h.bin", std::string("\xf0\xff\xff\xff"
                                    "abcd",
                                    8));
    io::open(24, "h.bin", io::Status::Old, io::Form::Unformatted);
    EXPECT_FALSE(io::try_read_record(24, b));
    EXPECT_LE(b.capacity(), std::size_t(8) << 20);
    io::open(25, "h.bin", io::Status::Old, io::Form::Binary);
    EXPECT_FALSE(io::try_read_raw(25, 0xfffffff0u, b));
    EXPECT_LE(b.capacity(), std::size_t(8) << 20);
}

TEST_F(ChannelTest, RawStreamsReadAcrossWrites) {
    io::open(30, "s.bin", io::Status::Unknown, io::Form::Binary);
    io::write_raw(30, io::ByteWriter().i4(0x01020304).bytes());
    io::write_raw(30, io::ByteWriter().r4(1.5f).i2(32767).bytes());
    io::rewind(30);
    std::vector<uint8_t> b = io::read_raw(30, 6);
    EXPECT_EQ(io::ByteReader(b).i4(), 0x01020304);
    std::vector<uint8_t> rest = io::read_raw(30, 4);  // the float's upper half, then the i2
    io::ByteReader r(rest);
    EXPECT_EQ(r.i2(), 0x3fc0);
    EXPECT_EQ(r.i2(), 32767);
    EXPECT_FALSE(io::try_read_raw(30, 1, b));
    EXPECT_EQ(outcome_of([] { io::read_raw(30, 1); }).status, 24);
    io::close(30);
    EXPECT_EQ(read_file("s.bin"), std::string("\x04\x03\x02\x01\0\0\xc0\x3f\xff\x7f", 10));
}

// Every read of every kind of record, on a file whose reads fail (a link to the process's own
// memory, whose every read at offset 0 fails with EIO) and on an empty file. A failed read is
// no end of file: every read, those that return a status too, ends the run with error 24 and
// the system's reason. At the real end of the file the reads that end the run keep "END OF
// FILE DURING READ" and those that return a status return it.
TEST_F(ChannelTest, FailedReadIsNoEndOfFile) {
    fs::create_symlink("/proc/self/mem", "mem.lnk");
    write_file("empty.dat", "");
    std::vector<uint8_t> bytes;
    std::string line, text;
    int32_t n = 0;
    float reals[4];
    using S = io::ReadStatus;
    struct Read {
        const char* what;
        io::Form form;
        std::function<bool(int)> call;  // false: the read returned an end of file
    } reads[] = {
        {"fixed fields", io::Form::Text, [&](int ch) { return (io::read(ch, io::Format("I8"), {&n}), true); }},
        {"fixed fields, status", io::Form::Text,
         [&](int ch) { return io::try_read(ch, io::Format("A8"), {io::text(text, 8)}) != S::EndOfFile; }},
        {"free format", io::Form::Text, [&](int ch) { return (io::read_free(ch, {&n}), true); }},
        {"free format, status", io::Form::Text, [&](int ch) { return io::try_read_free(ch, {&n}) != S::EndOfFile; }},
        {"raw line", io::Form::Text, [&](int ch) { return io::read_line(ch, line); }},
        {"framed record", io::Form::Unformatted, [&](int ch) { return (io::read_record(ch), true); }},
        {"framed record, status", io::Form::Unformatted, [&](int ch) { return io::try_read_record(ch, bytes); }},
        {"raw bytes", io::Form::Binary, [&](int ch) { return (io::read_raw(ch, 8), true); }},
        {"raw bytes, status", io::Form::Binary, [&](int ch) { return io::try_read_raw(ch, 8, bytes); }},
        {"raw reals", io::Form::Binary, [&](int ch) { return (io::read_raw_r4s(ch, reals, 4), true); }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        io::open(41, "mem.lnk", io::Status::Old, r.form);
        testsupport::Outcome o = outcome_of([&] { r.call(41); });
        EXPECT_EQ(o,
                  (testsupport::Outcome{true, 24, "I/O ERROR 24: Input/output error, CHANNEL 41, FILE \"mem.lnk\""}));
        io::open(42, "empty.dat", io::Status::Old, r.form);
        bool more = true;
        o = outcome_of([&] { more = r.call(42); });
        if (o.stopped)
            EXPECT_EQ(o, (testsupport::Outcome{
                             true, 24, "I/O ERROR 24: END OF FILE DURING READ, CHANNEL 42, FILE \"empty.dat\""}));
        else EXPECT_FALSE(more);
        io::close(41);
        io::close(42);
    }
}

// Lines are read whole and as they stand, whatever their length and bytes (NULs included),
// CR LF or LF ended, the last one with no line end, and then the end of the file.
TEST_F(ChannelTest, LinesOfAnyLengthAndAnyBytesAreReadWhole) {
    std::vector<std::string> lines = {"", std::string("a\0b", 3), std::string(2, '\0'), "x\r", std::string("\0\n", 1)};
    for (std::size_t n : {127, 128, 129, 130, 255, 256, 257, 300, 5000, 70000})
        lines.push_back(std::string(n - 1, 'q') + char('0' + n % 10));
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + (i % 2 ? "\n" : "\r\n");
    write_file("lines.txt", bytes + std::string("end\0", 4));
    io::open(45, "lines.txt", io::Status::Old);
    std::string line;
    for (const std::string& want : lines) {
        ASSERT_TRUE(io::read_line(45, line));
        EXPECT_EQ(line, want == "x\r" ? "x" : want);
        EXPECT_EQ(io::last_line_read(45), line);
    }
    ASSERT_TRUE(io::read_line(45, line));
    EXPECT_EQ(line, std::string("end\0", 4));
    EXPECT_FALSE(io::read_line(45, line));
    EXPECT_FALSE(io::read_line(45, line));
}

// The console's input whose reads fail ends the run as a file's does, at a prompt's read as
// at a line's.
TEST_F(ChannelTest, FailedConsoleReadIsNoEndOfInput) {
    std::string line;
    std::string name;
    const testsupport::Outcome failed{true, 24, "I/O ERROR 24: Input/output error, CONSOLE"};
    EXPECT_EQ(outcome_at(Place::ChildReadingFailingInput, [&] { io::read_line(io::CONSOLE_IN, line); }), failed);
    EXPECT_EQ(outcome_at(Place::ChildReadingFailingInput, [&] { io::read_free(io::CONSOLE_IN, {io::text(name, 60)}); }),
              failed);
}

// A text record is read whole up to the longest one taken (its CR LF not counted); one
// character more, a file that holds no line end, or a pipe that never ends (as an endless
// device would), ends the run with error 24 saying so.
TEST_F(ChannelTest, RecordThatDoesNotEndIsRefused) {
    const std::size_t most = io::LONGEST_RECORD;
    write_file("longest.txt", std::string(most, 'a') + "\r\n" + "next\r\n");
    write_file("longer.txt", std::string(most + 1, 'b') + "\r\n");
    write_file("no-end.txt", std::string(most + 1, 'c'));
    const testsupport::EndlessPipe endless("endless.fifo");
    std::string line;
    io::open(43, "longest.txt", io::Status::Old);
    ASSERT_TRUE(io::read_line(43, line));
    EXPECT_EQ(line, std::string(most, 'a'));
    ASSERT_TRUE(io::read_line(43, line));
    EXPECT_EQ(line, "next");
    const std::string refused = "I/O ERROR 24: RECORD DOES NOT END WITHIN 1048576 CHARACTERS, CHANNEL 44, FILE \"";
    for (const char* name : {"longer.txt", "no-end.txt", "endless.fifo"}) {
        SCOPED_TRACE(name);
        io::open(44, name, io::Status::Old);
        int32_t n = 0;
        EXPECT_EQ(outcome_of([&] { io::read_free(44, {&n}); }),
                  (testsupport::Outcome{true, 24, refused + name + "\""}));
        io::close(44);
    }
}

TEST(ByteWriterTest, ArrayOfRealsGivesTheBytesOfEachRealInTurn) {
    // Appended after other fields, with and without a stride, signs and a denormal included.
    const float v[6] = {1.5f, -0.0f, 3.0e-39f, -2.25f, 1.0e30f, 7.0f};
    io::ByteWriter one, bulk;
    one.i2(5);
    bulk.i2(5);
    for (float x : v) one.r4(x);
    bulk.r4s(v, 6);
    for (int i = 0; i < 6; i += 2) one.r4(v[i]);
    bulk.r4s(v, 3, 2);
    bulk.r4s(v, 0);
    // Interleaved arrays (a table of 3 nodes by 2 values): the first values, then the second.
    for (int i = 0; i < 6; i += 2) one.r4(v[i]);
    for (int i = 1; i < 6; i += 2) one.r4(v[i]);
    bulk.r4s(v, 3, 2, 2, 1);
    // Two arrays of two values, the second starting three further on: v[0], v[1], then v[3], v[4].
    one.r4(v[0]).r4(v[1]).r4(v[3]).r4(v[4]);
    bulk.r4s(v, 2, 1, 2, 3);
    EXPECT_EQ(bulk.bytes(), one.bytes());
    ASSERT_EQ(bulk.bytes().size(), std::size_t(2 + 4 * 19));
    EXPECT_EQ(bulk.bytes()[2 + 3], 0x3f);  // 1.5f = 0x3fc00000, most significant byte last
    EXPECT_EQ(bulk.bytes()[2 + 4 + 3], 0x80);
}

TEST(ByteWriterTest, InterleavedArraysOfAnyCountGiveEachArrayInTurn) {
    // A table of 7 nodes by 8 slots, the first `arrays` slots written: every count, those with
    // a body of their own and the others, gives array j's values of every node before j + 1's.
    float table[7][8];
    for (int n = 0; n < 7; ++n)
        for (int k = 0; k < 8; ++k) table[n][k] = float(n) + 0.125f * float(k) - 3.0f;
    for (std::size_t arrays = 1; arrays <= 8; ++arrays) {
        io::ByteWriter one, bulk;
        for (std::size_t j = 0; j < arrays; ++j)
            for (int n = 0; n < 7; ++n) one.r4(table[n][j]);
        bulk.r4s(&table[0][0], 7, 8, arrays, 1);
        EXPECT_EQ(bulk.bytes(), one.bytes()) << arrays << " arrays";
    }
}

TEST_F(ChannelTest, ScratchFilesLeaveNothingBehind) {
    io::open(40, "ignored-name", io::Status::Scratch);
    io::write_line(40, "temporary");
    io::rewind(40);
    std::string l;
    ASSERT_TRUE(io::read_line(40, l));
    EXPECT_EQ(l, "temporary");
    io::close_all();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ChannelTest, ReopeningAChannelClosesItFirst) {
    io::open(50, "a.txt");
    io::write_line(50, "a");
    io::open(50, "b.txt");
    io::write_line(50, "b");
    io::close(50);
    io::close(50);  // nothing open: nothing happens
    EXPECT_EQ(read_file("a.txt"), "a\r\n");
    EXPECT_EQ(read_file("b.txt"), "b\r\n");
    EXPECT_FALSE(io::is_open(50));
}

}  // namespace
