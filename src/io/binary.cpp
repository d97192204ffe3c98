// Binary records: framed records and raw streams of little-endian values.
#include "io/binary.hpp"

#include <sys/stat.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <type_traits>

#include "io/channel_table.hpp"
#include "io/format_impl.hpp"
#include "io/stop.hpp"

namespace io {

namespace {

// Appends the n low bytes of v, least significant first, in one insertion.
template <class U>
void put_le(std::vector<uint8_t>& b, U v, int n) {
    uint8_t le[8];
    for (int i = 0; i < n; ++i) le[i] = static_cast<uint8_t>(v >> (8 * i));
    b.insert(b.end(), le, le + n);
}

uint64_t get_le(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

Channel* binary_channel(int channel, Form form) {
    Channel* c = find_channel(channel);
    if (!c) error_termination(IoError::EndOfFile, channel, {});
    if (c->form != form) error_termination(IoError::FormatItemMismatch, channel, c->name);
    return c;
}

// Bytes from the current position to the end of a regular file (-1 for another kind of file).
int64_t bytes_left(std::FILE* f) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const long pos = std::ftell(f);
    return pos < 0 ? -1 : int64_t(st.st_size) - int64_t(pos);
}

// A read of the channel's file that came short: at the end of the file that is the caller's to
// judge, but a read that failed (EIO, ENOMEM) ends the run with the system's reason.
void check_read(const Channel& c, int channel) {
    if (std::ferror(c.f)) fail_read(channel, c.name, errno);
}

// Reads n bytes into `bytes`, growing it as data arrive, so that a damaged count in a file
// cannot make the reader claim more memory than the file holds. False when fewer remain.
// When the file is known to hold them, the bytes are read in one piece.
bool read_bytes(const Channel& c, int channel, std::size_t n, std::vector<uint8_t>& bytes) {
    std::FILE* const f = c.f;
    constexpr std::size_t CHUNK = std::size_t(1) << 20;
    if (n > CHUNK) {
        const int64_t left = bytes_left(f);
        if (left >= 0 && uint64_t(left) >= n) {
            // The read overwrites the buffer's old bytes: a buffer reused at its size is not
            // cleared first. What a short read leaves unread is zero, as in a new buffer.
            bytes.resize(n);
            const std::size_t got = std::fread(bytes.data(), 1, n, f);
            if (got != n) check_read(c, channel);
            std::fill(bytes.begin() + std::ptrdiff_t(got), bytes.end(), uint8_t(0));
            return got == n;
        }
    }
    bytes.clear();
    std::size_t got = 0;
    while (got < n) {
        const std::size_t part = std::min(n - got, CHUNK);
        bytes.resize(got + part);
        if (std::fread(bytes.data() + got, 1, part, f) != part) {
            check_read(c, channel);
            return false;
        }
        got += part;
    }
    return true;
}

}  // namespace

ByteWriter& ByteWriter::i2(int32_t v) {
    put_le(bytes_, static_cast<uint16_t>(static_cast<int16_t>(v)), 2);
    return *this;
}
ByteWriter& ByteWriter::i4(int32_t v) {
    put_le(bytes_, static_cast<uint32_t>(v), 4);
    return *this;
}
ByteWriter& ByteWriter::r4(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put_le(bytes_, u, 4);
    return *this;
}
ByteWriter& ByteWriter::r4s(const float* v, std::size_t n, std::size_t stride, std::size_t arrays,
                            std::size_t array_stride) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 4 * n * arrays);
    uint8_t* const p = bytes_.data() + at;
    const auto put = [](uint8_t* to, const float* from) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(to, from, 4);  // the host's own bytes are the file's
        } else {
            uint32_t u;
            std::memcpy(&u, from, 4);
            for (int b = 0; b < 4; ++b) to[b] = static_cast<uint8_t>(u >> (8 * b));
        }
    };
    if (std::endian::native == std::endian::little && stride == 1 && arrays == 1) {
        if (n > 0) std::memcpy(p, v, 4 * n);
        return *this;
    }
    // Value i of every array in turn: v is read once, front to back, when the arrays interleave.
    // A few arrays (the constituents of a node, the velocity components) take a body with
    // their count fixed, whose inner steps are plain moves.
    const auto interleaved = [&]<std::size_t A>(std::integral_constant<std::size_t, A>) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < A; ++j) put(p + 4 * (j * n + i), v + i * stride + j * array_stride);
    };
    switch (arrays) {
        case 2: interleaved(std::integral_constant<std::size_t, 2>{}); break;
        case 3: interleaved(std::integral_constant<std::size_t, 3>{}); break;
        case 4: interleaved(std::integral_constant<std::size_t, 4>{}); break;
        case 5: interleaved(std::integral_constant<std::size_t, 5>{}); break;
        default:
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t j = 0; j < arrays; ++j) put(p + 4 * (j * n + i), v + i * stride + j * array_stride);
    }
    return *this;
}
ByteWriter& ByteWriter::r8(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    put_le(bytes_, u, 8);
    return *this;
}
ByteWriter& ByteWriter::text(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
}

ByteReader::ByteReader(const uint8_t* data, std::size_t size, int channel, std::string_view file)
    : data_(data), size_(size), channel_(channel), file_(file) {}

void ByteReader::past_end() const { error_termination(IoError::EndOfFile, channel_, file_); }

std::string ByteReader::text(std::size_t n) {
    const uint8_t* p = need(n);
    return std::string(reinterpret_cast<const char*>(p), n);
}

void write_record(int channel, const std::vector<uint8_t>& bytes) {
    Channel* c = binary_channel(channel, Form::Unformatted);
    begin_write(*c);
    uint8_t n[4];
    uint32_t len = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) n[i] = static_cast<uint8_t>(len >> (8 * i));
    put_bytes(*c, n, 4);
    put_bytes(*c, bytes.data(), bytes.size());
    put_bytes(*c, n, 4);
}

bool try_read_record(int channel, std::vector<uint8_t>& bytes) {
    Channel* c = find_channel(channel);
    if (!c || c->form != Form::Unformatted) return false;
    begin_read(*c);
    uint8_t n[4], m[4];
    if (std::fread(n, 1, 4, c->f) != 4) {
        check_read(*c, channel);
        return false;
    }
    std::size_t len = static_cast<std::size_t>(get_le(n, 4));
    if (!read_bytes(*c, channel, len, bytes)) return false;
    if (std::fread(m, 1, 4, c->f) != 4) {
        check_read(*c, channel);
        return false;
    }
    return get_le(m, 4) == len;
}

std::vector<uint8_t> read_record(int channel) {
    std::vector<uint8_t> bytes;
    Channel* c = binary_channel(channel, Form::Unformatted);
    if (!try_read_record(channel, bytes)) error_termination(IoError::EndOfFile, channel, c->name);
    return bytes;
}

void write_raw(int channel, const std::vector<uint8_t>& bytes) {
    Channel* c = binary_channel(channel, Form::Binary);
    begin_write(*c);
    put_bytes(*c, bytes.data(), bytes.size());
}

bool try_read_raw(int channel, std::size_t n, std::vector<uint8_t>& bytes) {
    Channel* c = find_channel(channel);
    if (!c || c->form != Form::Binary) return false;
    begin_read(*c);
    return read_bytes(*c, channel, n, bytes);
}

void read_raw_r4s(int channel, float* out, std::size_t n) {
    Channel* c = binary_channel(channel, Form::Binary);
    begin_read(*c);
    bool read = true;
    if constexpr (std::endian::native == std::endian::little) {
        // The file's bytes are the host's own.
        read = std::fread(out, 4, n, c->f) == n;
        if (!read) check_read(*c, channel);
    } else {
        std::vector<uint8_t> bytes;
        read = read_bytes(*c, channel, 4 * n, bytes);
        if (read) {
            ByteReader in(bytes);
            for (std::size_t i = 0; i < n; ++i) out[i] = in.r4();
        }
    }
    if (!read) error_termination(IoError::EndOfFile, channel, c->name);
}

int64_t bytes_left(int channel) {
    Channel* c = find_channel(channel);
    if (!c) return -1;
    if (c->writing) std::fflush(c->f);
    return bytes_left(c->f);
}

std::vector<uint8_t> read_raw(int channel, std::size_t n) {
    std::vector<uint8_t> bytes;
    Channel* c = binary_channel(channel, Form::Binary);
    if (!try_read_raw(channel, n, bytes)) error_termination(IoError::EndOfFile, channel, c->name);
    return bytes;
}

}  // namespace io
