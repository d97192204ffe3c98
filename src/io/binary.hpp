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
    ByteWriter& i2(int32_t v);   ///< 2-byte two's complement (value must fit)
    ByteWriter& i4(int32_t v);
    ByteWriter& r4(float v);
    /// n 4-byte reals v[0], v[stride], ... (the same bytes as r4 of each in turn); with
    /// `arrays` > 1, that many such arrays one after the other, array j starting at
    /// v[j * array_stride] (the values taken in one pass over v).
    ByteWriter& r4s(const float* v, std::size_t n, std::size_t stride = 1, std::size_t arrays = 1,
                    std::size_t array_stride = 1);
    ByteWriter& r8(double v);
    ByteWriter& text(std::string_view s);   ///< bytes without terminator or length
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void reserve(std::size_t n) { bytes_.reserve(n); }   ///< room for n bytes in all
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
    int32_t i2();
    int32_t i4();
    float r4();
    double r8();
    std::string text(std::size_t n);
    void skip(std::size_t n);
    std::size_t remaining() const { return size_ - pos_; }
    std::size_t position() const { return pos_; }
private:
    const uint8_t* need(std::size_t n);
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
/// As read_record, returning false at end of file or on a damaged frame.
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

}  // namespace io
