#include "model/mesh/getgeoms.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkccl.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blkxyz.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/getcard.hpp"
#include "model/mesh/geom_decode_cache.hpp"
#include "model/mesh/geomfile.hpp"

namespace model {
namespace {

// The mesh group decoded last, held in GEOM_DECODE_CACHE with the bytes it came from and the
// fault the check found in it. The decoded mesh and its fault depend on nothing but the layout,
// the counts and the group's bytes, so a model call whose group has the same bytes takes the
// held mesh as it is.
class DecodedMesh {
public:
    explicit DecodedMesh(GeomDecodeCache& cache) : c_(cache) {}
    /// Decodes the mesh of `group` from byte `offset` on, or keeps the held mesh when `group` is
    /// the one it came from (compared byte by byte). After a fresh decode `group` holds the bytes
    /// held before (for their room only) and the decoded group is held instead.
    bool decode(GeomLayout layout, int32_t np, int32_t ne, std::vector<uint8_t>& group, std::size_t offset) {
        if (c_.held && layout == c_.layout && np == c_.np && ne == c_.ne && offset == c_.offset && group == c_.group)
            return true;
        c_.held = false;
        const uint8_t* data = group.data() + offset;
        const std::size_t size = group.size() - offset;
        const bool ok = layout == GeomLayout::Long ? decode_geom_long_mesh(data, size, np, ne, c_.mesh)
                                                   : decode_geom_short_body(data, size, layout, np, ne, c_.mesh);
        if (!ok) return false;
        c_.group.swap(group);
        c_.layout = layout;
        c_.np = np;
        c_.ne = ne;
        c_.offset = offset;
        c_.checked = false;
        c_.held = true;
        return true;
    }
    const GeomMesh& mesh() const { return c_.mesh; }
    /// geom_mesh_fault of the mesh, found once for each decoded mesh.
    const GeomFault& fault() {
        if (!c_.checked) {
            c_.fault = geom_mesh_fault(c_.mesh);
            c_.checked = true;
        }
        return c_.fault;
    }

private:
    GeomDecodeCache& c_;
};

// Reads the geometry file group by group from its start. A framed file gives one record per
// group (a record may be longer than its group); a raw stream gives the bytes asked for. A raw
// read that meets the end of the file leaves the file at its end, so every later read fails as
// well.
class GroupReader {
public:
    GroupReader(int channel, bool framed) : ch_(channel), framed_(framed) {}

    /// The long-format header; a file or first record too short for it ends the run with the
    /// error termination of the record layer (end of file).
    void header() {
        if (framed_) {
            if (io::read_record(ch_).size() < GEOM_HEADER_BYTES)
                io::error_termination(io::IoError::EndOfFile, ch_, io::channel_name(ch_));
            return;
        }
        (void)io::read_raw(ch_, GEOM_HEADER_BYTES);
    }

    /// The next group of n bytes: a whole record (a read that fails when the record is shorter
    /// than the group), or n raw bytes.
    bool group(std::size_t n, std::vector<uint8_t>& bytes) {
        if (framed_) return io::try_read_record(ch_, bytes) && bytes.size() >= n;
        return raw(n, bytes);
    }
    /// A group that starts with 8 count bytes (NP, NE) whose body size depends on them.
    bool counted_group(GeomLayout layout, int32_t& np, int32_t& ne, std::vector<uint8_t>& bytes, DecodedMesh& mesh) {
        if (framed_) {
            if (!io::try_read_record(ch_, bytes)) return false;
            io::ByteReader in(bytes, ch_);
            return decode_geom_counts(in, np, ne) && mesh.decode(layout, np, ne, bytes, GEOM_COUNTS_BYTES);
        }
        // The counts in a buffer of their own: the body's buffer keeps its size from the call
        // before, so reading the same size again does not clear it first.
        std::vector<uint8_t> counts;
        if (!raw(GEOM_COUNTS_BYTES, counts)) return false;
        io::ByteReader head(counts, ch_);
        if (!decode_geom_counts(head, np, ne) || np < 0 || ne < 0) return false;
        if (!raw(geom_short_body_bytes(layout, np, ne), bytes)) return false;
        return mesh.decode(layout, np, ne, bytes, 0);
    }
    /// The part-3 group: NCL, then NCL lines.
    bool part3(std::vector<GeomLine>& lines) {
        std::vector<uint8_t> bytes;
        if (framed_) {
            if (!io::try_read_record(ch_, bytes)) return false;
            io::ByteReader in(bytes, ch_);
            return decode_geom_part3(in, lines);
        }
        if (!raw(4, bytes)) return false;
        io::ByteReader head(bytes, ch_);
        const int32_t ncl = head.i4();
        if (ncl < 0) return false;
        std::vector<uint8_t> all = bytes;
        if (!raw(geom_part3_lines_bytes(ncl), bytes)) return false;
        all.insert(all.end(), bytes.begin(), bytes.end());
        io::ByteReader in(all, ch_);
        return decode_geom_part3(in, lines);
    }

private:
    bool raw(std::size_t n, std::vector<uint8_t>& bytes) {
        if (at_end_) return false;
        if (io::try_read_raw(ch_, n, bytes)) return true;
        at_end_ = true;
        return false;
    }
    int ch_;
    bool framed_;
    bool at_end_ = false;
};

void free_line(int ch, std::string_view text) { io::write_free(ch, {text}); }

[[noreturn]] void error_exit() {
    for (int ch : {io::CONSOLE_OUT, ECHO_CHANNEL}) {
        free_line(ch, " Error reading binary geometry file");
        free_line(ch, " Execution terminated");
    }
    free_line(io::CONSOLE_OUT, "STOP in Subroutine GETGEOMS");
    io::stop_code(7936);
}

// Limit stop of the short layouts: message to console and echo file, then the code.
[[noreturn]] void limit_stop(std::string_view what, int32_t count, int32_t limit, std::string_view stop_line,
                             int code) {
    static const io::Format fmt("A, I5, A, I5");
    const io::Items items{what, count, std::string_view(" exceeds parameter limit of"), limit};
    io::write(io::CONSOLE_OUT, fmt, items);
    io::write(ECHO_CHANNEL, fmt, items);
    free_line(io::CONSOLE_OUT, stop_line);
    io::stop_code(code);
}

void store_mesh(const GeomMesh& mesh, GeomLayout layout) {
    const bool wide = layout == GeomLayout::Long;
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
        const long n = long(i) + 1;
        const GeomNode& g = mesh.nodes[i];
        if (wide) {
            BLKXYZ.CORD(n, 1) = g.x;
            BLKXYZ.CORD(n, 2) = g.y;
        } else {
            BLKNOD.XY4(1, n) = float(g.x);
            BLKNOD.XY4(2, n) = float(g.y);
            BLKXYZ.CORD(n, 1) = double(BLKNOD.XY4(1, n));
            BLKXYZ.CORD(n, 2) = double(BLKNOD.XY4(2, n));
        }
        BLKNOD.ALFA(n) = g.ALFA;
        BLKNOD.AO(n) = g.AO;
    }
    // The node slots column by column for a block of elements at a time: each slot's entries
    // lie together in the tables, and the block's records stay in the cache for all eight.
    const std::size_t ne = mesh.elements.size();
    constexpr std::size_t BLOCK = 512;
    for (std::size_t first = 0; first < ne; first += BLOCK) {
        const std::size_t last = std::min(ne, first + BLOCK);
        for (long k = 1; k <= 8; ++k) {
            int32_t* nop = &BLKNOD.NOP(1, k);
            for (std::size_t i = first; i < last; ++i) nop[i] = mesh.elements[i].NOP[std::size_t(k - 1)];
            if (!wide) std::copy(nop + first, nop + last, &BLKNOD.NOPS(1, k) + first);
        }
    }
    for (std::size_t i = 0; i < ne; ++i) {
        const long e = long(i) + 1;
        const GeomElement& g = mesh.elements[i];
        BLKNOD.IMAT(e) = g.IMAT;
        BLKNOD.TH(e) = g.TH;
        if (!wide) BLKNOD.ELORD2(e) = g.ELORD;
        BLKNOD.ELORD(e) = g.ELORD;
    }
    for (std::size_t i = 0; i < mesh.widths.size(); ++i) {
        const long n = long(i) + 1;
        BLKNOD.WIDTH(n) = mesh.widths[i].WIDTH;
        BLKNOD.SS1(n) = mesh.widths[i].SS1;
        BLKNOD.SS2(n) = mesh.widths[i].SS2;
        BLKNOD.WIDS(n) = mesh.widths[i].WIDS;
    }
}

void store_lines(const std::vector<GeomLine>& lines) {
    const long nlines = long(BLKCCL.LMT.size());
    const long npos = long(MCCLN);
    // Part 3 must fit the continuity-line table.
    constexpr InputSite part3{"GETGEOMS", "GEOMETRY FILE PART 3"};
    verify_index(part3, "LINE COUNT", int32_t(lines.size()), 0, nlines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const long k = long(i) + 1;
        const int len = geom_line_length(lines[i]);
        if (len > npos) range_stop(part3, "NODE COUNT OF LINE " + std::to_string(k), len);
        for (long j = 1; j <= npos; ++j) {
            const int32_t node = lines[i][std::size_t(j - 1)];
            verify_index(part3, "NODE NUMBER", node, 0, MNP);
            BLKCCL.LINE(k, j) = node;
        }
        BLKCCL.LMT(k) = len;
    }
}

}  // namespace

void GETGEOMS(int32_t& NPF, int32_t& NEF, int32_t& NCLF) {
    BLK1.MAXP = int32_t(MNP);
    BLK1.MAXE = int32_t(MEL);
    NCLF = 0;
    const int ch = BLK1.IGEO;
    if (ch == 0) return;
    constexpr InputSite site{"GETGEOMS", "GEOMETRY FILE"};

    // Probe: the first six bytes (of the first record under framing) tell the long format
    // from the others.
    // The mesh group is read into the held buffer, the short groups (probe, counts, markers,
    // part 2) into one of their own: the held buffer keeps the size of the mesh group read
    // last, so reading a group of that size again is not preceded by clearing the buffer.
    std::vector<uint8_t>& bytes = GEOM_DECODE_CACHE.bytes;
    std::vector<uint8_t> small;
    const bool framed = io::channel_form(ch) == io::Form::Unformatted;
    const bool probed = framed ? io::try_read_record(ch, small) && small.size() >= GEOM_MAGIC_BYTES
                               : io::try_read_raw(ch, GEOM_MAGIC_BYTES, small);
    if (!probed) error_exit();
    const bool is_long =
        geom_is_long_magic(std::string_view(reinterpret_cast<const char*>(small.data()), GEOM_MAGIC_BYTES));

    DecodedMesh decoded(GEOM_DECODE_CACHE);
    GeomLayout layout = is_long ? GeomLayout::Long : GeomLayout::Short;
    bool read_ok = false;
    io::rewind(ch);
    GroupReader file(ch, framed);
    if (is_long) {
        file.header();
        if (file.group(GEOM_COUNTS_BYTES, small)) {
            io::ByteReader counts(small, ch);
            if (decode_geom_counts(counts, NPF, NEF)) {
                // Negative counts are refused before they size the mesh read.
                if (NPF < 0) range_stop(site, "NODE COUNT", NPF);
                if (NEF < 0) range_stop(site, "ELEMENT COUNT", NEF);
                const bool np_over = NPF > int32_t(MNP);
                const bool ne_over = NEF > int32_t(MEL);
                if (np_over) {
                    free_line(io::CONSOLE_OUT, " Number of nodes on binary geometry file exceeds dimensions ");
                    free_line(io::CONSOLE_OUT, " Increase value of MNP in PARAM.COM");
                    io::write_free(io::CONSOLE_OUT, {std::string_view(" Number of nodes in geo file = "), NPF});
                }
                if (ne_over) {
                    free_line(io::CONSOLE_OUT, " Number of elements on binary geometry file exceeds dimensions");
                    free_line(io::CONSOLE_OUT, " Increase value of MEL in PARAM.COM");
                    io::write_free(io::CONSOLE_OUT, {std::string_view(" Number of elements in geo file = "), NEF});
                }
                if (np_over || ne_over) io::stop_text_error("Subroutine GETGEOMS");
                if (file.group(geom_long_mesh_bytes(NPF, NEF), bytes))
                    read_ok = decoded.decode(GeomLayout::Long, NPF, NEF, bytes, 0);
            }
        }
    } else {
        free_line(ECHO_CHANNEL, "READING SHORT FORMAT ");
        read_ok = file.counted_group(GeomLayout::Short, NPF, NEF, bytes, decoded);
    }

    std::vector<float> p2a, p2b;
    bool has_part2 = false;
    std::vector<GeomLine> lines;
    bool has_part3 = false;
    if (!read_ok) {
        // Fallback: the regular layout, read on from where the failed read left the file.
        free_line(io::CONSOLE_OUT, " Error reading alternate binary geometry file");
        free_line(io::CONSOLE_OUT, " Read of regular file will be attempted");
        layout = GeomLayout::Regular;
        if (!file.counted_group(GeomLayout::Regular, NPF, NEF, bytes, decoded)) error_exit();
    } else {
        // Optional sections: part-2 and/or part-3, each after its 8-byte marker.
        int kind = 0;
        if (file.group(GEOM_MARKER_BYTES, small))
            kind = geom_marker_kind(std::string_view(reinterpret_cast<const char*>(small.data()), small.size()));
        if (kind == 2) {
            free_line(ECHO_CHANNEL, "reading part 2");
            if (!file.group(geom_part2_bytes(NPF), small)) error_exit();
            io::ByteReader values(small, ch);
            if (!decode_geom_part2(values, NPF, p2a, p2b)) error_exit();
            has_part2 = true;
            kind = 0;
            if (file.group(GEOM_MARKER_BYTES, small))
                kind = geom_marker_kind(std::string_view(reinterpret_cast<const char*>(small.data()), small.size()));
        }
        if (kind == 3) {
            free_line(ECHO_CHANNEL, "reading part 3");
            if (!file.part3(lines)) error_exit();
            has_part3 = true;
            NCLF = int32_t(lines.size());
        }
    }

    io::close(ch);
    if (NPF > BLK1.MAXP)
        limit_stop("Execution stopped.  Number of nodes -", NPF, BLK1.MAXP, "STOP in GETGEOMS - EXCEEDED MAXP", 7937);
    if (NEF > BLK1.MAXE)
        limit_stop("Execution stopped.  Number of elements -", NEF, BLK1.MAXE, "STOP in GETGEOMS - EXCEEDED MAXE",
                   7938);

    // A mesh that would send the model outside its node or element tables, has an element that
    // no element routine computes or an order that is not one of its elements, or gives it
    // nothing to compute on, ends the run here.
    const GeomFault& fault = decoded.fault();
    if (!fault.what.empty() && !fault.out_of_range())
        input_error(site.routine, std::string(site.source) + ": " + fault.text());
    // A finite coordinate beyond the 4-byte range is shown as the 8-byte real it was read as.
    if (!fault.what.empty() && fault.real && std::isfinite(fault.value)) range_stop(site, fault.what, fault.value);
    if (!fault.what.empty() && fault.real) range_stop(site, fault.what, float(fault.value));
    if (!fault.what.empty()) range_stop(site, fault.what, int32_t(fault.value));
    store_mesh(decoded.mesh(), layout);
    if (has_part2) {
        for (int32_t n = 1; n <= NPF; ++n) {
            BLKNOD.P2A(n) = p2a[std::size_t(n - 1)];
            BLKNOD.P2B(n) = p2b[std::size_t(n - 1)];
        }
    }
    if (has_part3) store_lines(lines);
}

}  // namespace model
