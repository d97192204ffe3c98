/*
 * Decodes one velocity record at a time into a Record, from framed or from raw channels. Both ways
 * read the head first, check its node count, work out from NP and NE how many bytes the body
 * needs, and only then fill the arrays. They share the buffer VELFILE_BYTES, so its bytes must be
 * decoded before the next read. The failures tested here come back as a Read value, which leaves
 * the response to the caller.
 */
#include "model/control/velfile.hpp"

#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "model/common/unblocked.hpp"

namespace model::velfile {

namespace {

// Bytes of the head fields (T, NP, then NDF and NE in the long layout, then the year).
int64_t head_bytes(Layout layout, bool with_year) {
    // Long with the year gives 4 * 5 = 20 bytes, short without it 8.
    return 4 * ((layout == Layout::Long ? 4 : 2) + (with_year ? 1 : 0));
}

// Bytes of the per-node and per-element fields after the head.
int64_t body_bytes(Layout layout, int64_t np, int64_t ne) {
    // Seven values and a rate make 8 per node in the long layout; three values, a level and a rate
    // make 5 in the short one.
    return layout == Layout::Long ? 4 * (8 * np + ne) : 4 * (5 * np);
}

void decode_head(io::ByteReader& in, const Request& rq, Record& rec) {
    rec.T = in.r4();
    rec.NP = in.i4();
    rec.NDF = rq.layout == Layout::Long ? in.i4() : 0;
    // NE is 0 in the short layout, so the later checks on it hold for both layouts.
    rec.NE = rq.layout == Layout::Long ? in.i4() : 0;
    rec.year = rq.with_year ? in.i4() : 0;
}

void decode_body(io::ByteReader& in, Layout layout, Record& rec) {
    const int32_t np = rec.NP;
    if (layout == Layout::Long) {
        for (int32_t n = 1; n <= np; ++n) {
            rec.vel(1, n) = in.r4();
            rec.vel(2, n) = in.r4();
            rec.depth(n) = in.r4();
            rec.vel(4, n) = in.r4();
            rec.vel(5, n) = in.r4();
            rec.vel(6, n) = in.r4();
            // The file has the third component last, after the sixth, so these reads must not be
            // sorted by index.
            rec.vel(3, n) = in.r4();
            rec.level(n) = 0.0f;
        }
        in.skip(4 * std::size_t(rec.NE));
    } else {
        for (int32_t n = 1; n <= np; ++n) {
            rec.vel(1, n) = in.r4();
            rec.vel(2, n) = in.r4();
            rec.depth(n) = in.r4();
            for (int k = 3; k <= 6; ++k) rec.vel(k, n) = 0.0f;
        }
        for (int32_t n = 1; n <= np; ++n) rec.level(n) = in.r4();
    }
    for (int32_t n = 1; n <= np; ++n) rec.rate(n) = in.r4();
}

bool node_count_fits(const Request& rq, int32_t np) {
    if (np < 0 || np > int32_t(MNP)) return false;
    return rq.np < 0 || np == rq.np;
}

// Whether a raw stream of `size` bytes is a whole number of records without the year but not
// with it (records of one node and element count).
bool year_missing(int64_t size, Layout layout, int64_t np, int64_t ne) {
    const int64_t with = head_bytes(layout, true) + body_bytes(layout, np, ne);
    const int64_t without = head_bytes(layout, false) + body_bytes(layout, np, ne);
    // Short layout, 10 nodes: a record has 212 bytes with the year and 208 without, so a file of
    // 416 bytes lacks it. A length that fits both is not reported.
    return size % with != 0 && size % without == 0;
}

Read read_framed(int channel, const Request& rq, Record& rec) {
    // Taken before the read, since it tells a cut record from the true end of the file.
    const int64_t left = io::bytes_left(channel);
    if (!io::try_read_record(channel, VELFILE_BYTES)) return left > 0 ? Read::Short : Read::EndOfFile;
    const int64_t head = head_bytes(rq.layout, rq.with_year);
    if (int64_t(VELFILE_BYTES.size()) < head) return Read::InputError;
    io::ByteReader in(VELFILE_BYTES, channel, io::channel_name(channel));
    decode_head(in, rq, rec);
    if (!node_count_fits(rq, rec.NP)) return Read::NodeCount;
    if (rec.NE < 0 || int64_t(in.remaining()) < body_bytes(rq.layout, rec.NP, rec.NE)) return Read::InputError;
    decode_body(in, rq.layout, rec);
    return Read::Ok;
}

Read read_raw(int channel, const Request& rq, Record& rec) {
    const int64_t head = head_bytes(rq.layout, rq.with_year);
    const int64_t left = io::bytes_left(channel);
    if (!io::try_read_raw(channel, std::size_t(head), VELFILE_BYTES)) return left > 0 ? Read::Short : Read::EndOfFile;
    io::ByteReader head_in(VELFILE_BYTES, channel, io::channel_name(channel));
    decode_head(head_in, rq, rec);
    if (!node_count_fits(rq, rec.NP)) return Read::NodeCount;
    if (rec.NE < 0) return Read::InputError;
    if (rq.with_year && rq.probe_year &&
        year_missing(io::file_size(io::channel_name(channel)), rq.layout, rec.NP, rec.NE))
        return Read::InputError;
    // The head is already in rec, so the buffer can be filled again. A failure here is Short even
    // with no byte left, because the head was there.
    if (!io::try_read_raw(channel, std::size_t(body_bytes(rq.layout, rec.NP, rec.NE)), VELFILE_BYTES))
        return Read::Short;
    io::ByteReader in(VELFILE_BYTES, channel, io::channel_name(channel));
    decode_body(in, rq.layout, rec);
    return Read::Ok;
}

}  // namespace

Read read_record(int channel, const Request& request, Record& rec) {
    return io::channel_form(channel) == io::Form::Binary ? read_raw(channel, request, rec)
                                                         : read_framed(channel, request, rec);
}

}  // namespace model::velfile
