#pragma once
// Binary records: framed records (4-byte little-endian count before and after) and raw
// little-endian streams, with tiny typed helpers to build and take apart their bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace io {

/// Builds the bytes of one record, little-endian, field by field.
class ByteWriter {
public:
    ByteWriter& i2(int32_t v);  ///< 2-byte two's complement (value must fit)
    ByteWriter& i4(int32_t v);
    ByteWriter& r4(float v);
    /// n 4-byte reals v[0], v[stride], ... (the same bytes as r4 of each in turn); with
    /// `arrays` > 1, that many such arrays one after the other, array j starting at
    /// v[j * array_stride] (the values taken in one pass over v).
    ByteWriter& r4s(const float* v, std::size_t n, std::size_t stride = 1, std::size_t arrays = 1,
                    std::size_t array_stride = 1);
    ByteWriter& r8(double v);
    ByteWriter& text(std::string_view s);  ///< bytes without terminator or length
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void reserve(std::size_t n) { bytes_.reserve(n); }  ///< room for n bytes in all
    void clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

/// Takes fields from bytes in order. Reading past the end ends the run with error 24
/// (`channel`/`file` name the source in that report).
class ByteReader {
public:
    ByteReader(const uint8_t* data, std::size_t size, int channel = 0, std::string_view file = {});
    explicit ByteReader(const std::vector<uint8_t>& b, int channel = 0, std::string_view file = {})
        : ByteReader(b.data(), b.size(), channel, file) {}
    // The fields are taken inline: a decoder takes them one by one in long loops.
    int32_t i2() { return static_cast<int16_t>(static_cast<uint16_t>(le(need(2), 2))); }
    int32_t i4() { return static_cast<int32_t>(static_cast<uint32_t>(le(need(4), 4))); }
    float r4() {
        const uint32_t u = static_cast<uint32_t>(le(need(4), 4));
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    double r8() {
        const uint64_t u = le(need(8), 8);
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    std::string text(std::size_t n);
    void skip(std::size_t n) { need(n); }
    std::size_t remaining() const { return size_ - pos_; }
    std::size_t position() const { return pos_; }

private:
    const uint8_t* need(std::size_t n) {
        if (n > size_ - pos_) past_end();
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    [[noreturn]] void past_end() const;
    // The n bytes at p, least significant first.
    static uint64_t le(const uint8_t* p, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(p[i]) << (8 * i);
        return v;
    }
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    int channel_;
    std::string file_;
};

/// Writes one framed record on a channel opened "UNFORMATTED".
void write_record(int channel, const std::vector<uint8_t>& bytes);
/// Reads one framed record (a read that wants fewer bytes simply ignores the rest).
/// End of file ends the run with error 24.
std::vector<uint8_t> read_record(int channel);
/// As read_record, returning false at end of file or on a damaged frame. A read that fails
/// (EIO, ENOMEM), in this and every read below, is no end of file: it ends the run with error
/// 24 and the system's reason (io/stop.hpp).
bool try_read_record(int channel, std::vector<uint8_t>& bytes);

/// Writes bytes to a channel opened "BINARY" (raw stream).
void write_raw(int channel, const std::vector<uint8_t>& bytes);
/// Reads exactly n bytes from the current position of a raw stream; end of file ends the run
/// with error 24.
std::vector<uint8_t> read_raw(int channel, std::size_t n);
/// Reads n little-endian 4-byte reals from the current position of a raw stream straight into
/// out[0..n-1]; end of file ends the run with error 24.
void read_raw_r4s(int channel, float* out, std::size_t n);
/// As read_raw, returning false when fewer than n bytes remain.
bool try_read_raw(int channel, std::size_t n, std::vector<uint8_t>& bytes);
/// Bytes from the current position of a channel to the end of its file (-1 when the channel is
/// not open or its file is not a regular file).
int64_t bytes_left(int channel);

}  // namespace io
