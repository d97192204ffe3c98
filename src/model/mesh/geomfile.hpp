#pragma once
// Binary geometry file: the byte layouts of the long, short and regular formats with their
// optional "part-2" and "part-3" sections, as plain structs and encode/decode functions.
//
// A file is a sequence of groups. Read as a raw stream the groups follow one another; read as
// framed records every group is one record. The groups, in file order:
//   long:    header (1000 bytes), counts (NP, NE: 8 bytes), mesh (40 NP + 42 NE bytes)
//   short:   mesh (8 + 32 NP + 24 NE bytes, counts included)
//   regular: mesh (8 + 16 NP + 24 NE bytes, counts included, no width records)
//   then, long and short only, optionally: marker "part-2" (8 bytes), P2A/P2B (8 NP bytes),
//   and/or marker "part-3" (8 bytes), NCL and NCL lines of 350 entries (4 + 1400 NCL bytes).
//
// A reader that takes the file group by group (from a channel) uses the *_bytes functions for
// the size of the next group and the decode_* functions on the bytes it has read; every
// decode_* function checks the bytes first and returns false, consuming nothing, when there
// are too few (or a count is negative), so that a caller can fall back instead of ending the run.
// encode_geom_* and decode_geom_file work on whole files (tests, the writer tool).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/binary.hpp"
#include "model/common/geom_mesh.hpp"

namespace model {

inline constexpr std::size_t GEOM_HEADER_BYTES = 1000;  ///< long-format text header
inline constexpr std::size_t GEOM_COUNTS_BYTES = 8;     ///< NP and NE, 4-byte integers
inline constexpr std::size_t GEOM_MARKER_BYTES = 8;     ///< section marker group
inline constexpr std::size_t GEOM_MAGIC_BYTES = 6;      ///< bytes that tell the long format
inline constexpr int GEOM_LINE_ENTRIES = 350;           ///< entries of one part-3 line

/// One part-3 line: node numbers in order, 0 after the last node.
using GeomLine = std::array<int32_t, GEOM_LINE_ENTRIES>;

/// A whole geometry file.
struct GeomFile {
    GeomLayout layout = GeomLayout::Long;
    /// Long format only: the header text, cut or blank-padded to 1000 bytes when encoded; its
    /// first six bytes should be "ZUMGEN" or "ZUMSIM" (encode writes it as given).
    std::string header = "ZUMGEN";
    GeomMesh mesh;
    bool has_part2 = false;
    std::string part2_marker = "part-2  ";  ///< 8 bytes on file (cut or blank-padded)
    std::vector<float> P2A, P2B;            ///< NP values each
    bool has_part3 = false;
    std::string part3_marker = "part-3  ";
    std::vector<GeomLine> lines;  ///< NCL lines
};

// ---- sizes of groups --------------------------------------------------------------------

/// Bytes of the long-format mesh group (after the counts group): 40 NP + 42 NE.
std::size_t geom_long_mesh_bytes(int32_t np, int32_t ne);
/// Bytes of the short-format or regular mesh group after its 8 count bytes:
/// 32 NP + 24 NE (short) or 16 NP + 24 NE (regular).
std::size_t geom_short_body_bytes(GeomLayout layout, int32_t np, int32_t ne);
/// Bytes of the part-2 value group: 8 NP.
std::size_t geom_part2_bytes(int32_t np);
/// Bytes of the part-3 lines after the 4-byte NCL: 1400 NCL.
std::size_t geom_part3_lines_bytes(int32_t ncl);

// ---- decoding of groups -----------------------------------------------------------------

/// Whether the first six bytes name the long format ("ZUMGEN" or "ZUMSIM").
bool geom_is_long_magic(std::string_view first_bytes);
/// 2 for a "part-2" marker, 3 for "part-3" (first six bytes; the last two are free), else 0.
int geom_marker_kind(std::string_view marker);

/// Reads NP and NE (two 4-byte integers).
bool decode_geom_counts(io::ByteReader& in, int32_t& np, int32_t& ne);
/// Reads the long-format mesh group of np nodes and ne elements into [out] mesh.
bool decode_geom_long_mesh(io::ByteReader& in, int32_t np, int32_t ne, GeomMesh& mesh);
/// As above, from the `size` bytes at `data` (a group read whole); [out] mesh keeps the
/// capacity of its vectors.
bool decode_geom_long_mesh(const uint8_t* data, std::size_t size, int32_t np, int32_t ne, GeomMesh& mesh);
/// Reads the short-format (with widths) or regular (without) mesh group after its counts.
bool decode_geom_short_body(io::ByteReader& in, GeomLayout layout, int32_t np, int32_t ne, GeomMesh& mesh);
/// As above, from the `size` bytes at `data`.
bool decode_geom_short_body(const uint8_t* data, std::size_t size, GeomLayout layout, int32_t np, int32_t ne,
                            GeomMesh& mesh);
/// Reads the part-2 group: for each node P2A(n), P2B(n), into [out] P2A, P2B (np values).
bool decode_geom_part2(io::ByteReader& in, int32_t np, std::vector<float>& P2A, std::vector<float>& P2B);
/// Reads the part-3 group (NCL, then NCL lines) into [out] lines.
bool decode_geom_part3(io::ByteReader& in, std::vector<GeomLine>& lines);
/// Number of entries of a line before its first 0 (350 when it has none).
int geom_line_length(const GeomLine& line);

/// What makes a mesh unusable: a count, coordinate, node number or order entry outside its
/// range, a node count or slot pattern that no element routine computes, an element order that
/// is not a permutation. `what` names it ("" when the mesh is usable); `value` is the value found.
struct GeomFault {
    std::string what;
    double value = 0.0;
    bool real = false;                 ///< a coordinate (else an integer count, node number or order entry)
    std::string why = "OUT OF RANGE";  ///< what is wrong with the value
    /// Whether the value lies outside its range (else it is wrong for the reason `why` gives).
    bool out_of_range() const { return why == "OUT OF RANGE"; }
    /// "<what> <why>: <value>".
    std::string text() const;
};

/// The first fault of a mesh, in this order: no nodes ("NODE COUNT"); a node x or y that is
/// not finite or beyond the range of a 4-byte real ("X OF NODE n"); no elements ("ELEMENT
/// COUNT"); for each element, an order entry outside 0..NE ("ORDER ENTRY OF ELEMENT e") and,
/// when it is active (material code above 0), a node number outside 0..NP in its slot k ("NODE
/// k OF ELEMENT e"), an empty slot k within its node count as the model counts it, up to the
/// first pair of empty slots ("CORNER k OF ELEMENT e" for an odd slot, else "NODE k OF ELEMENT
/// e"), or a node count of 7, or one that ends before a line's last node (slot 3; slot 2 for
/// codes 904 to 999) ("NODE COUNT OF ELEMENT e"); then no active element ("ACTIVE ELEMENT
/// COUNT"); then, in the order as the model runs it (entries up to the last active element, a 0
/// taken as the entry before plus 1), an entry beyond the elements ("ORDER ENTRY OF ELEMENT
/// e"), an active element named twice ("ORDER ENTRY OF ELEMENT e" that "REPEATS THAT OF
/// ELEMENT d") or not at all ("ACTIVE ELEMENT" "MISSING FROM THE ORDER").
GeomFault geom_mesh_fault(const GeomMesh& mesh);

/// Node count of an element as the model counts it: the slots before the first pair of empty
/// slots (8 when there is none).
int geom_node_count(const GeomElement& e);
/// Plan area of a plane element, the six nodes of slots 1 to 6 when slot 7 is empty, else the
/// eight of slots 1 to 8 (each a node of the mesh): the integral of its Jacobian, as the model's
/// plane element routine sums it, which is the area its curved sides enclose, negative when its
/// nodes run clockwise.
double geom_plan_area(const GeomMesh& mesh, const GeomElement& e);

// ---- whole files ------------------------------------------------------------------------

/// Whether every node number and order entry fits the 2-byte fields of the short layouts
/// (encoding a file that does not fit wraps the values; check first).
bool geom_fits_short(const GeomFile& file);
/// The file's groups in order (sections only after the long and short format).
std::vector<std::vector<uint8_t>> encode_geom_groups(const GeomFile& file);
/// The file as a raw stream ("INBNGEO").
std::vector<uint8_t> encode_geom_raw(const GeomFile& file);
/// The file as framed records ("INGEO"): each group with its byte count before and after.
std::vector<uint8_t> encode_geom_framed(const GeomFile& file);

/// Decodes a whole raw stream: long format by its magic; otherwise the short format, or the
/// regular layout when the bytes are too few for the short one. Sections are read as a model
/// reader reads them (a part-2 after a part-3 is not read; reading stops at any other marker).
/// False when the bytes do not hold a complete mesh or a section is cut short.
bool decode_geom_raw(const std::vector<uint8_t>& bytes, GeomFile& file);
/// As decode_geom_raw for a file of framed records; records may be longer than their groups.
bool decode_geom_framed(const std::vector<uint8_t>& bytes, GeomFile& file);

}  // namespace model
