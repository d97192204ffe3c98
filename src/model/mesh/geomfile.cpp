/*
 * Turns the bytes of a geometry file into a GeomFile and back, and tests a mesh for the first
 * fault that makes it unusable. Decoding goes by layout: counts are read first, the byte size they
 * imply is compared with what is there, and then the fields are read in file order. Encoding
 * builds one list of groups, which the raw form joins end to end and the framed form wraps in byte
 * counts. The fault test works on a GeomMesh from any source and runs from single values to the
 * element order, since the order test indexes with entries that the earlier tests have bounded.
 * The functions share no state beyond their arguments.
 */
#include "model/mesh/geomfile.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace model {

namespace {

// Sizes on file, where fields are packed without padding, so sizeof of the structs must not
// replace them. A long element is 8 * 4 node numbers + 2 for IMAT + 4 for TH + 4 for ELORD = 42; a
// short one is 8 * 2 + 2 + 4 + 2 = 24. A change of any field read or written below has to be
// matched here, because the length checks rest on these numbers.
constexpr std::size_t LONG_NODE = 24, LONG_ELEM = 42, SHORT_NODE = 16, SHORT_ELEM = 24, WIDTH_REC = 16;

std::string fixed_text(std::string_view s, std::size_t n) {
    std::string t(s.substr(0, n));
    t.resize(n, ' ');
    return t;
}

// Compares with the bytes left and moves nothing, so a caller can still try another layout after a
// false.
bool have(const io::ByteReader& in, std::size_t n) { return in.remaining() >= n; }

// Fields of a group whose size was checked, read straight from its bytes: the same
// little-endian values as io::ByteReader gives, without a call and a bounds check per field.
class Fields {
public:
    // Precondition: the caller has compared the block's length with the full size of what it will
    // read. Nothing here stops at the end of the block.
    explicit Fields(const uint8_t* p) : p_(p) {}
    // The step through int16_t restores the sign: the bytes FF FF give -1, not 65535.
    int32_t i2() { return int16_t(take<uint16_t>()); }
    int32_t i4() { return int32_t(take<uint32_t>()); }
    float r4() { return std::bit_cast<float>(take<uint32_t>()); }
    double r8() { return std::bit_cast<double>(take<uint64_t>()); }

private:
    template <class U>
    U take() {
        U u = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // memcpy rather than a pointer cast, because packed fields are not aligned: TH of the
            // first long element lies 34 bytes into it.
            std::memcpy(&u, p_, sizeof(U));
        } else {
            // Byte i carries weight 2^(8i), which gives the same value whatever the machine's own
            // byte order.
            for (std::size_t i = 0; i < sizeof(U); ++i) u = U(u | U(U(p_[i]) << (8 * i)));
        }
        p_ += sizeof(U);
        return u;
    }
    const uint8_t* p_;
};

// The next n bytes of `in` (whose length was checked) as one block: a copy taken with one read.
std::string block_of(io::ByteReader& in, std::size_t n) { return in.text(n); }

// The pointer is into the string's own storage, so the block must outlive each use of it.
const uint8_t* bytes_of(const std::string& block) { return reinterpret_cast<const uint8_t*>(block.data()); }

void read_width(Fields& in, GeomWidth& w) {
    w.WIDTH = in.r4();
    w.SS1 = in.r4();
    w.SS2 = in.r4();
    w.WIDS = in.r4();
}

void write_width(io::ByteWriter& out, const GeomWidth& w) { out.r4(w.WIDTH).r4(w.SS1).r4(w.SS2).r4(w.WIDS); }

// Keeps the low 16 bits, so a value outside the 2-byte range wraps: 40000 becomes -25536.
// geom_fits_short tells beforehand whether node numbers and order entries survive this.
int16_t narrow(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// The same count stands on both sides of the record, which lets decode_geom_framed detect a
// damaged frame. A group of 8 bytes takes 16 in the file.
void append_frame(std::vector<uint8_t>& out, const std::vector<uint8_t>& rec) {
    io::ByteWriter count;
    count.i4(static_cast<int32_t>(rec.size()));
    out.insert(out.end(), count.bytes().begin(), count.bytes().end());
    out.insert(out.end(), rec.begin(), rec.end());
    out.insert(out.end(), count.bytes().begin(), count.bytes().end());
}

// Reads one section marker and, for a part-2 or part-3 marker, its values. Returns false
// when the section's values are cut short; `kind` receives the marker kind (0: none).
bool decode_section(io::ByteReader& in, int32_t np, GeomFile& file, int& kind) {
    kind = 0;
    // Fewer than 8 bytes left means that the file has no further section. That is a normal end,
    // hence true with kind 0.
    if (!have(in, GEOM_MARKER_BYTES)) return true;
    std::string marker = in.text(GEOM_MARKER_BYTES);
    kind = geom_marker_kind(marker);
    if (kind == 2) {
        // The flag and marker are set before the values are decoded, so after a false return they
        // may be set with no values behind them.
        file.has_part2 = true;
        file.part2_marker = marker;
        return decode_geom_part2(in, np, file.P2A, file.P2B);
    }
    if (kind == 3) {
        file.has_part3 = true;
        file.part3_marker = marker;
        return decode_geom_part3(in, file.lines);
    }
    return true;
}

// The optional sections after a mesh, in the order a reader takes them.
bool decode_sections(io::ByteReader& in, int32_t np, GeomFile& file) {
    int kind = 0;
    if (!decode_section(in, np, file, kind)) return false;
    // Kind 3 has already been read to its end and kind 0 ends the sections, so just a part-2 leads
    // on to a second marker.
    if (kind != 2) return true;
    // After part-2 only a part-3 section is read.
    if (!have(in, GEOM_MARKER_BYTES)) return true;
    std::string marker = in.text(GEOM_MARKER_BYTES);
    if (geom_marker_kind(marker) != 3) return true;
    file.has_part3 = true;
    file.part3_marker = marker;
    return decode_geom_part3(in, file.lines);
}

}  // namespace

std::size_t geom_long_mesh_bytes(int32_t np, int32_t ne) {
    // The counts are widened before the multiplication, so the product is not formed in 32 bits. A
    // negative count would turn into a huge size, which is why the decoders test the sign first.
    // Example: 10 nodes and 3 elements take 40 * 10 + 42 * 3 = 526 bytes.
    return (LONG_NODE + WIDTH_REC) * std::size_t(np) + LONG_ELEM * std::size_t(ne);
}

std::size_t geom_short_body_bytes(GeomLayout layout, int32_t np, int32_t ne) {
    std::size_t node = SHORT_NODE + (layout == GeomLayout::Regular ? 0 : WIDTH_REC);
    return node * std::size_t(np) + SHORT_ELEM * std::size_t(ne);
}

std::size_t geom_part2_bytes(int32_t np) { return 8 * std::size_t(np); }

std::size_t geom_part3_lines_bytes(int32_t ncl) { return 4 * std::size_t(GEOM_LINE_ENTRIES) * std::size_t(ncl); }

bool geom_is_long_magic(std::string_view first_bytes) {
    // substr shortens to what is there, so a text of fewer than six bytes compares unequal instead
    // of failing.
    std::string_view m = first_bytes.substr(0, GEOM_MAGIC_BYTES);
    return m == "ZUMGEN" || m == "ZUMSIM";
}

int geom_marker_kind(std::string_view marker) {
    std::string_view m = marker.substr(0, 6);
    if (m == "part-2") return 2;
    if (m == "part-3") return 3;
    return 0;
}

bool decode_geom_counts(io::ByteReader& in, int32_t& np, int32_t& ne) {
    // Checks the length but not the signs: negative counts pass here and are refused by the mesh
    // decoders.
    if (!have(in, GEOM_COUNTS_BYTES)) return false;
    np = in.i4();
    ne = in.i4();
    return true;
}

bool decode_geom_long_mesh(const uint8_t* data, std::size_t size, int32_t np, int32_t ne, GeomMesh& mesh) {
    // This test has to come before the resizes and the unchecked reads: a damaged count is refused
    // before any memory is asked for, and the mesh keeps its former contents. Bytes beyond the
    // needed size are accepted and ignored.
    if (np < 0 || ne < 0 || size < geom_long_mesh_bytes(np, ne)) return false;
    mesh.nodes.resize(std::size_t(np));
    mesh.elements.resize(std::size_t(ne));
    mesh.widths.resize(std::size_t(np));
    Fields in(data);
    for (GeomNode& n : mesh.nodes) {
        n.x = in.r8();
        n.y = in.r8();
        n.ALFA = in.r4();
        n.AO = in.r4();
    }
    // The three blocks follow one another on file, all nodes, then all elements, then all widths.
    // Fields keeps one running position, so neither the loops nor the reads inside them can be
    // reordered.
    for (GeomElement& e : mesh.elements) {
        for (int32_t& k : e.NOP) k = in.i4();
        e.IMAT = in.i2();
        e.TH = in.r4();
        e.ELORD = in.i4();
    }
    for (GeomWidth& w : mesh.widths) read_width(in, w);
    return true;
}

bool decode_geom_long_mesh(io::ByteReader& in, int32_t np, int32_t ne, GeomMesh& mesh) {
    // The length is tested before the block is taken, so a failure leaves the reader where it was.
    if (np < 0 || ne < 0 || !have(in, geom_long_mesh_bytes(np, ne))) return false;
    const std::string block = block_of(in, geom_long_mesh_bytes(np, ne));
    return decode_geom_long_mesh(bytes_of(block), block.size(), np, ne, mesh);
}

bool decode_geom_short_body(const uint8_t* data, std::size_t size, GeomLayout layout, int32_t np, int32_t ne,
                            GeomMesh& mesh) {
    if (np < 0 || ne < 0 || size < geom_short_body_bytes(layout, np, ne)) return false;
    mesh.nodes.resize(std::size_t(np));
    mesh.elements.resize(std::size_t(ne));
    // A regular mesh gets an empty width list. This also drops widths left from an earlier decode
    // and makes the last loop read nothing.
    mesh.widths.resize(layout == GeomLayout::Regular ? 0 : std::size_t(np));
    Fields in(data);
    for (GeomNode& n : mesh.nodes) {
        // Coordinates are 4-byte reals in this layout and are widened to the doubles that the mesh
        // holds.
        n.x = double(in.r4());
        n.y = double(in.r4());
        n.ALFA = in.r4();
        n.AO = in.r4();
    }
    for (GeomElement& e : mesh.elements) {
        // Node numbers and order entries are signed 2-byte values here, so 32767 is the largest
        // that can be read.
        for (int32_t& k : e.NOP) k = in.i2();
        e.IMAT = in.i2();
        e.TH = in.r4();
        e.ELORD = in.i2();
    }
    for (GeomWidth& w : mesh.widths) read_width(in, w);
    return true;
}

bool decode_geom_short_body(io::ByteReader& in, GeomLayout layout, int32_t np, int32_t ne, GeomMesh& mesh) {
    if (np < 0 || ne < 0 || !have(in, geom_short_body_bytes(layout, np, ne))) return false;
    const std::string block = block_of(in, geom_short_body_bytes(layout, np, ne));
    return decode_geom_short_body(bytes_of(block), block.size(), layout, np, ne, mesh);
}

bool decode_geom_part2(io::ByteReader& in, int32_t np, std::vector<float>& P2A, std::vector<float>& P2B) {
    if (np < 0 || !have(in, geom_part2_bytes(np))) return false;
    P2A.assign(std::size_t(np), 0.0f);
    P2B.assign(std::size_t(np), 0.0f);
    // The two values of a node stand side by side on file: P2A(1), P2B(1), P2A(2), P2B(2) and so
    // on.
    for (int32_t n = 0; n < np; ++n) {
        P2A[std::size_t(n)] = in.r4();
        P2B[std::size_t(n)] = in.r4();
    }
    return true;
}

bool decode_geom_part3(io::ByteReader& in, std::vector<GeomLine>& lines) {
    if (!have(in, 4)) return false;
    // Look at the count before consuming it, so that a short group consumes nothing.
    io::ByteReader probe = in;
    int32_t ncl = probe.i4();
    // The sign is tested first, as a negative count would become a huge size. A count of 0 is
    // valid and leaves an empty list.
    if (ncl < 0 || !have(probe, geom_part3_lines_bytes(ncl))) return false;
    // The probe moved its own position, not that of the caller's reader, so the count still has to
    // be passed over here.
    in.skip(4);
    lines.assign(std::size_t(ncl), GeomLine{});
    for (GeomLine& line : lines)
        for (int32_t& v : line) v = in.i4();
    return true;
}

int geom_line_length(const GeomLine& line) {
    for (int j = 0; j < GEOM_LINE_ENTRIES; ++j)
        if (line[std::size_t(j)] == 0) return j;
    return GEOM_LINE_ENTRIES;
}

// A single empty slot with a filled one after it does not end the element. Slots 5, 0, 7, 0, 0, 0,
// 0, 0 count 3, so element_fault can report the gap in slot 2; six nodes and two zeros count 6; an
// element with no nodes counts 0.
int geom_node_count(const GeomElement& e) {
    // A slot after the eighth counts as empty.
    for (std::size_t k = 0; k < e.NOP.size(); ++k)
        if (e.NOP[k] == 0 && (k + 1 == e.NOP.size() || e.NOP[k + 1] == 0)) return int(k);
    return int(e.NOP.size());
}

double geom_plan_area(const GeomMesh& mesh, const GeomElement& e) {
    // Corners stand at even indices and mid-side nodes at odd ones, so n is also twice the number
    // of sides.
    const std::size_t n = e.NOP[6] == 0 ? 6 : 8;
    // Coordinates are taken relative to the first corner. The area does not change with the shift,
    // and small differences lose fewer digits than products of large map coordinates.
    const GeomNode& origin = mesh.nodes[std::size_t(e.NOP[0] - 1)];
    const auto at = [&](std::size_t slot) {
        const GeomNode& g = mesh.nodes[std::size_t(e.NOP[slot % n] - 1)];
        return std::array<double, 2>{g.x - origin.x, g.y - origin.y};
    };
    const auto cross = [](std::array<double, 2> u, std::array<double, 2> v) { return u[0] * v[1] - u[1] * v[0]; };
    // Each side is the parabola P(t), t in [-1, 1], through its corner (t = -1), mid-side node
    // (t = 0) and next corner (t = 1); the area is the sum over the sides of the integral of
    // P x P' / 2, a cubic in t that Simpson's rule integrates exactly.
    double twice = 0.0;
    // Each pass takes one side, and slot % n in `at` closes the outline: with six nodes the last
    // side runs from slot index 4 over 5 to 6, which is index 0 again.
    for (std::size_t k = 0; k < n; k += 2) {
        const auto a = at(k), m = at(k + 1), b = at(k + 2);
        const std::array<double, 2> d{(b[0] - a[0]) / 2, (b[1] - a[1]) / 2};
        const std::array<double, 2> c{a[0] + b[0] - 2 * m[0], a[1] + b[1] - 2 * m[1]};
        // P'(t) is d + c t, so the slopes at the start, middle and end are d - c, d and d + c,
        // weighted 1, 4, 1 over 3. For corners (0,0), (2,0), (0,2) with straight sides, the two
        // sides through the origin give 0 and the slanted one gives (2 + 4 * 2 + 2) / 3 = 4, so
        // the area is 2.
        twice += (cross(a, {d[0] - c[0], d[1] - c[1]}) + 4 * cross(m, d) + cross(b, {d[0] + c[0], d[1] + c[1]})) / 3;
    }
    return twice / 2;
}

namespace {

GeomFault element_fault(const GeomElement& e, std::size_t number, int32_t np, int32_t ne) {
    // The name is built only for the element that has a fault.
    const auto of = [number] { return " OF ELEMENT " + std::to_string(number); };
    // Tested for inactive elements too, because order_fault reads the entries of those that stand
    // before the last active element and uses them as indices. An entry of 0 is allowed and means
    // "fill in".
    if (e.ELORD < 0 || e.ELORD > ne) return {"ORDER ENTRY" + of(), double(e.ELORD)};
    // A fault with an empty `what` stands for none. The node slots of an inactive element are not
    // looked at.
    if (e.IMAT <= 0) return {};
    for (std::size_t k = 0; k < e.NOP.size(); ++k)
        if (e.NOP[k] < 0 || e.NOP[k] > np) return {"NODE " + std::to_string(k + 1) + of(), double(e.NOP[k])};
    // Every slot within the node count holds a node: the element routines read each of them.
    const int count = geom_node_count(e);
    // With a count of 0 the loop would test nothing; the lower limit of 1 makes it report slot 1
    // as an empty corner. An even index k is an odd slot number, hence a corner: nodes in slots 1
    // to 6 and 8 count 8 and give "CORNER 7".
    for (int k = 0; k < std::max(count, 1); ++k)
        if (e.NOP[std::size_t(k)] == 0) return {(k % 2 == 0 ? "CORNER " : "NODE ") + std::to_string(k + 1) + of(), 0.0};
    // Seven nodes make no element: the plane routines take six or eight. A line ends at its third
    // node, a junction-type special element (codes 904 to 999) at its second.
    const int last = e.IMAT > 903 && e.IMAT < 1000 ? 2 : 3;
    // Both limits are needed: a count of 7 has no empty slot within it and would pass the loop
    // above. Two nodes are enough for code 904 but a fault for code 903.
    if (count == 7 || count < last) return {"NODE COUNT" + of(), double(count)};
    return {};
}

// The first fault of the element order as the model runs it: the entries of the elements up to
// the last active one, each 0 taken as the entry before it plus 1 (1 for the first), as the
// run-control input fills them. Every entry names an element of the file and every active
// element is in it once.
GeomFault order_fault(const std::vector<GeomElement>& elements) {
    // Inactive elements at the end of the list add no entry to the order. One in the middle still
    // does, since its place counts.
    std::size_t last = elements.size();
    while (last > 0 && elements[last - 1].IMAT <= 0) --last;
    // Per element, the first place of the order that names it (0: none yet).
    std::vector<std::size_t> place(elements.size() + 1, 0);
    // Held in 64 bits so that adding 1 to the largest element number cannot overflow.
    int64_t entry = 0;
    for (std::size_t k = 1; k <= last; ++k) {
        // Entries 5, 0, 0, 2 are run as 5, 6, 7, 2. With zeros throughout, the order is 1, 2, 3
        // and so on.
        entry = elements[k - 1].ELORD != 0 ? elements[k - 1].ELORD : entry + 1;
        // Given entries were already held to 0..NE by element_fault, so it is a filled-in one that
        // fails here: in a mesh of 3 active elements, entries 3, 0 give 4 at element 2.
        if (entry > int64_t(elements.size())) return {"ORDER ENTRY OF ELEMENT " + std::to_string(k), double(entry)};
        // An inactive element may be named more than once, as it takes no place in the order.
        if (elements[std::size_t(entry - 1)].IMAT <= 0) continue;
        // A reference, so that the assignment at the end of the loop records this place. The list
        // has one extra cell because it is indexed by element number from 1.
        std::size_t& first = place[std::size_t(entry)];
        if (first != 0)
            return {"ORDER ENTRY OF ELEMENT " + std::to_string(k), double(entry), false,
                    "REPEATS THAT OF ELEMENT " + std::to_string(first)};
        first = k;
    }
    // Needed besides the repeat test, since an entry spent on an inactive element leaves an active
    // one out. With element 1 inactive and entries 1, 1, 2, nothing active repeats but element 3
    // is missing. Going up to `last` suffices, as later elements are inactive.
    for (std::size_t e = 1; e <= last; ++e)
        if (elements[e - 1].IMAT > 0 && place[e] == 0)
            return {"ACTIVE ELEMENT", double(e), false, "MISSING FROM THE ORDER"};
    return {};
}

}  // namespace

std::string GeomFault::text() const {
    std::string v;
    // NaN and infinities are spelled out below because printf would write them in its own way. A
    // finite coordinate gets six digits: 1e39 gives "X OF NODE 3 OUT OF RANGE: 1E+39".
    if (!real) v = std::to_string(int32_t(value));
    else if (std::isnan(value)) v = "NaN";
    else if (std::isinf(value)) v = value > 0 ? "Infinity" : "-Infinity";
    else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6G", value);
        v = buf;
    }
    return what + " " + why + ": " + v;
}

GeomFault geom_mesh_fault(const GeomMesh& mesh) {
    if (mesh.nodes.empty()) return {"NODE COUNT", 0.0};
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        const double x = mesh.nodes[n].x, y = mesh.nodes[n].y;
        // The model keeps coordinates as 4-byte reals: one beyond their range would be infinite.
        const auto fits = [](double c) { return std::fabs(c) <= double(std::numeric_limits<float>::max()); };
        // A NaN compares false with everything, so `fits` refuses it together with the infinities
        // without a test of its own.
        if (fits(x) && fits(y)) continue;
        const std::string of = " OF NODE " + std::to_string(n + 1);
        if (!fits(x)) return {"X" + of, x, true};
        return {"Y" + of, y, true};
    }
    if (mesh.elements.empty()) return {"ELEMENT COUNT", 0.0};
    // Taken after both empty tests; these are the upper limits for node numbers and order entries.
    const int32_t np = int32_t(mesh.nodes.size()), ne = int32_t(mesh.elements.size());
    int32_t active = 0;
    for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
        GeomFault fault = element_fault(mesh.elements[e], e + 1, np, ne);
        if (!fault.what.empty()) return fault;
        active += mesh.elements[e].IMAT > 0;
    }
    if (active == 0) return {"ACTIVE ELEMENT COUNT", 0.0};
    // Must stay last: it indexes elements by order entry without a lower check and relies on
    // element_fault having refused negative entries.
    return order_fault(mesh.elements);
}

// The material code is not tested, because it is a 2-byte field in the long layout as well.
bool geom_fits_short(const GeomFile& file) {
    auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
    for (const GeomElement& e : file.mesh.elements) {
        for (int32_t k : e.NOP)
            if (!fits(k)) return false;
        if (!fits(e.ELORD)) return false;
    }
    return true;
}

std::vector<std::vector<uint8_t>> encode_geom_groups(const GeomFile& file) {
    const GeomMesh& m = file.mesh;
    const int32_t np = int32_t(m.nodes.size()), ne = int32_t(m.elements.size());
    // A mesh read from a regular file has no widths. Default records stand in for them, so that
    // the group keeps the size its node count implies.
    auto width = [&](std::size_t n) { return n < m.widths.size() ? m.widths[n] : GeomWidth{}; };
    std::vector<std::vector<uint8_t>> groups;
    io::ByteWriter w;
    if (file.layout == GeomLayout::Long) {
        w.text(fixed_text(file.header, GEOM_HEADER_BYTES));
        groups.push_back(w.bytes());
        // The writer is reused for the next group, so it has to be emptied after each push;
        // otherwise the group would begin with the bytes of the one before.
        w.clear();
        w.i4(np).i4(ne);
        groups.push_back(w.bytes());
        w.clear();
        for (const GeomNode& n : m.nodes) w.r8(n.x).r8(n.y).r4(n.ALFA).r4(n.AO);
        for (const GeomElement& e : m.elements) {
            for (int32_t k : e.NOP) w.i4(k);
            w.i2(narrow(e.IMAT)).r4(e.TH).i4(e.ELORD);
        }
        for (std::size_t n = 0; n < m.nodes.size(); ++n) write_width(w, width(n));
    } else {
        // Here the counts open the mesh group itself, while the long layout gives them a group of
        // their own. Framed decoding depends on this split.
        w.i4(np).i4(ne);
        for (const GeomNode& n : m.nodes) w.r4(float(n.x)).r4(float(n.y)).r4(n.ALFA).r4(n.AO);
        for (const GeomElement& e : m.elements) {
            for (int32_t k : e.NOP) w.i2(narrow(k));
            w.i2(narrow(e.IMAT)).r4(e.TH).i2(narrow(e.ELORD));
        }
        if (file.layout == GeomLayout::Short)
            for (std::size_t n = 0; n < m.nodes.size(); ++n) write_width(w, width(n));
    }
    groups.push_back(w.bytes());
    w.clear();
    // A regular file ends with its mesh: sections set in `file` are not written.
    if (file.layout == GeomLayout::Regular) return groups;
    if (file.has_part2) {
        w.text(fixed_text(file.part2_marker, GEOM_MARKER_BYTES));
        groups.push_back(w.bytes());
        w.clear();
        // Lists shorter than the node count are filled up with 0 and longer ones cut, since the
        // decoder expects exactly one pair per node.
        for (std::size_t n = 0; n < m.nodes.size(); ++n)
            w.r4(n < file.P2A.size() ? file.P2A[n] : 0.0f).r4(n < file.P2B.size() ? file.P2B[n] : 0.0f);
        groups.push_back(w.bytes());
        w.clear();
    }
    if (file.has_part3) {
        w.text(fixed_text(file.part3_marker, GEOM_MARKER_BYTES));
        groups.push_back(w.bytes());
        w.clear();
        w.i4(int32_t(file.lines.size()));
        for (const GeomLine& line : file.lines)
            for (int32_t v : line) w.i4(v);
        groups.push_back(w.bytes());
        w.clear();
    }
    return groups;
}

std::vector<uint8_t> encode_geom_raw(const GeomFile& file) {
    std::vector<uint8_t> out;
    for (const auto& g : encode_geom_groups(file)) out.insert(out.end(), g.begin(), g.end());
    return out;
}

std::vector<uint8_t> encode_geom_framed(const GeomFile& file) {
    std::vector<uint8_t> out;
    for (const auto& g : encode_geom_groups(file)) append_frame(out, g);
    return out;
}

bool decode_geom_raw(const std::vector<uint8_t>& bytes, GeomFile& file) {
    // Clears everything left from an earlier decode. On a false return the file may still be
    // partly filled, so its contents count only after true.
    file = GeomFile{};
    io::ByteReader in(bytes);
    int32_t np = 0, ne = 0;
    if (bytes.size() >= GEOM_MAGIC_BYTES &&
        geom_is_long_magic(std::string_view(reinterpret_cast<const char*>(bytes.data()), GEOM_MAGIC_BYTES))) {
        file.layout = GeomLayout::Long;
        if (!have(in, GEOM_HEADER_BYTES)) return false;
        file.header = in.text(GEOM_HEADER_BYTES);
        if (!decode_geom_counts(in, np, ne) || !decode_geom_long_mesh(in, np, ne, file.mesh)) return false;
        return decode_sections(in, np, file);
    }
    // A new GeomFile starts with a long-format header text, which would not fit the other two
    // layouts.
    file.header.clear();
    if (!decode_geom_counts(in, np, ne)) return false;
    file.layout = GeomLayout::Short;
    // Short is tried first because it needs more bytes. For 10 nodes and 4 elements it takes 416
    // after the counts and regular takes 256, so 300 bytes are read as regular. The failed try
    // consumes nothing, so the second one starts at the same byte.
    if (decode_geom_short_body(in, GeomLayout::Short, np, ne, file.mesh)) return decode_sections(in, np, file);
    file.layout = GeomLayout::Regular;
    return decode_geom_short_body(in, GeomLayout::Regular, np, ne, file.mesh);
}

bool decode_geom_framed(const std::vector<uint8_t>& bytes, GeomFile& file) {
    // Split into records first; a damaged frame ends the list there.
    std::vector<std::vector<uint8_t>> recs;
    std::size_t pos = 0;
    // pos does not pass the end, so the unsigned difference cannot wrap. Eight bytes are the two
    // counts of an empty record, the smallest frame there is.
    while (bytes.size() - pos >= 8) {
        io::ByteReader head(bytes.data() + pos, 4);
        int32_t n = head.i4();
        // The loop condition guarantees at least 8 bytes, so subtracting them is sound, and
        // comparing the rest with n avoids a sum that could overflow.
        if (n < 0 || bytes.size() - pos - 8 < std::size_t(n)) break;
        io::ByteReader tail(bytes.data() + pos + 4 + std::size_t(n), 4);
        if (tail.i4() != n) break;
        recs.emplace_back(bytes.begin() + long(pos + 4), bytes.begin() + long(pos + 4 + std::size_t(n)));
        pos += 8 + std::size_t(n);
    }
    file = GeomFile{};
    std::size_t r = 0;
    // Hands out the records in turn and null after the last. The pointers stay valid because recs
    // no longer changes.
    auto next = [&]() -> const std::vector<uint8_t>* { return r < recs.size() ? &recs[r++] : nullptr; };
    const std::vector<uint8_t>* rec = next();
    if (!rec) return false;
    int32_t np = 0, ne = 0;
    if (rec->size() >= GEOM_MAGIC_BYTES &&
        geom_is_long_magic(std::string_view(reinterpret_cast<const char*>(rec->data()), GEOM_MAGIC_BYTES))) {
        file.layout = GeomLayout::Long;
        if (rec->size() < GEOM_HEADER_BYTES) return false;
        file.header.assign(reinterpret_cast<const char*>(rec->data()), GEOM_HEADER_BYTES);
        const std::vector<uint8_t>* counts = next();
        if (!counts) return false;
        // Each record gets a reader of its own, so surplus bytes at its end are ignored and do not
        // shift the next group.
        io::ByteReader c(*counts);
        if (!decode_geom_counts(c, np, ne)) return false;
        const std::vector<uint8_t>* mesh = next();
        if (!mesh) return false;
        io::ByteReader m(*mesh);
        if (!decode_geom_long_mesh(m, np, ne, file.mesh)) return false;
    } else {
        file.header.clear();
        io::ByteReader m(*rec);
        if (!decode_geom_counts(m, np, ne)) return false;
        file.layout = GeomLayout::Short;
        // The length of this one record decides between short and regular, where the raw form goes
        // by all the bytes that are left.
        if (!decode_geom_short_body(m, GeomLayout::Short, np, ne, file.mesh)) {
            file.layout = GeomLayout::Regular;
            return decode_geom_short_body(m, GeomLayout::Regular, np, ne, file.mesh);
        }
    }
    // Sections: a marker record, then a value record.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<uint8_t>* marker = next();
        // A missing record or one too short for a marker ends the file normally; the mesh is
        // already complete.
        if (!marker || marker->size() < GEOM_MARKER_BYTES) return true;
        std::string text(reinterpret_cast<const char*>(marker->data()), GEOM_MARKER_BYTES);
        int kind = geom_marker_kind(text);
        // The second pass comes only after a part-2, and there only a part-3 is taken, as in
        // decode_sections.
        if (kind == 0 || (pass == 1 && kind != 3)) return true;
        const std::vector<uint8_t>* values = next();
        // A marker promises a value record, so its absence is a failure, unlike the absence of the
        // marker itself.
        if (!values) return false;
        io::ByteReader v(*values);
        if (kind == 2) {
            file.has_part2 = true;
            file.part2_marker = text;
            if (!decode_geom_part2(v, np, file.P2A, file.P2B)) return false;
        } else {
            file.has_part3 = true;
            file.part3_marker = text;
            // Returning here ends the sections after a part-3, so a part-2 behind it is left
            // unread.
            return decode_geom_part3(v, file.lines);
        }
    }
    return true;
}

}  // namespace model
