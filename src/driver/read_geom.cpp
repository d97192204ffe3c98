/*
 * Turns a binary grid file into node coordinates and active-node flags in block `geom`. The first
 * bytes choose the long or short format; the counts are then read and checked before the body,
 * whose size depends on them. The body is decoded into a local mesh, and coordinates and flags are
 * stored only once the mesh check finds no fault. Bad counts or a missing file stop the run, while
 * a name meaning no grid or a damaged mesh comes back as a status, which read_grid_file turns into
 * an error report.
 */
#include "driver/read_geom.hpp"

#include <string>
#include <utility>

#include "driver/console_log.hpp"
#include "driver/driver_data.hpp"
#include "driver/geom.hpp"
#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "io/upcase.hpp"
#include "model/mesh/geomfile.hpp"

namespace driver {

namespace {

void free_line(std::string_view text) { io::write_free(io::CONSOLE_OUT, {text}); }

[[noreturn]] void bad_counts(int32_t np, int32_t ne) {
    static const io::Format line_blank("A, /");
    static const io::Format counts("A, 2I10");
    io::write(io::CONSOLE_OUT, line_blank, {std::string_view(" >> Error Read Number of Nodes,Elements ")});
    io::write(io::CONSOLE_OUT, counts, {std::string_view(" NP, NE "), np, ne});
    free_line(" read_geom ");
    io::stop_code(51);
}

[[noreturn]] void too_large(int32_t np, int32_t ne) {
    static const io::Format line_blank("A, /");
    static const io::Format counts("A, 2I10");
    static const io::Format text("A");
    io::write(io::CONSOLE_OUT, line_blank,
              {std::string_view(" >> Error - Need to Redimension No. of Nodes or Elements")});
    io::write(io::CONSOLE_OUT, counts, {std::string_view(" NP, NE on Geometry File:"), np, ne});
    io::write(io::CONSOLE_OUT, counts, {std::string_view(" NP, NE Allowed:         "), MNDG, MELG});
    io::write(io::CONSOLE_OUT, text, {std::string_view(" Redimension MNDG or MELG in geom ")});
    free_line(" ");
    free_line(" read_geom ");
    free_line(" ");
    io::stop_code(52);
}

// Mesh vectors count from 0 and the block from 1, so nodes[0] goes to row 1. All flags of the
// mesh's nodes are cleared before any is set, since one node may belong to several elements. Rows
// past the mesh's last node keep what they held.
void store(const model::GeomMesh& mesh) {
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        geom.GCORD(long(n + 1), 1) = mesh.nodes[n].x;
        geom.GCORD(long(n + 1), 2) = mesh.nodes[n].y;
        geom.active_node(long(n + 1)) = false;
    }
    // The node slots of an active element up to its node count; the mesh check has found each
    // of them empty or naming a node of the mesh.
    for (const model::GeomElement& e : mesh.elements) {
        // An element with IMAT 0 or less marks nothing, but a node it shares with an active
        // element is still marked through that one.
        if (e.IMAT <= 0) continue;
        const int count = model::geom_node_count(e);
        for (int k = 0; k < count; ++k)
            if (e.NOP[std::size_t(k)] > 0) geom.active_node(e.NOP[std::size_t(k)]) = true;
    }
}

// Reads n bytes of the grid file and decodes them with `decode`; the sizes were checked
// against the limits, so a failed decode can only mean too few bytes.
template <class Decode>
void read_group(std::size_t n, const std::string& name, Decode decode) {
    std::vector<uint8_t> bytes = io::read_raw(GRID_CHANNEL, n);
    io::ByteReader in(bytes, GRID_CHANNEL, name);
    if (!decode(in)) io::error_termination(io::IoError::EndOfFile, GRID_CHANNEL, name);
}

}  // namespace

void read_geom(std::string_view FNAME, int32_t& ISTAT, std::string& FAULT, model::GeomMesh* MESH) {
    // Only this copy is upper-cased; the file is opened under the name as given. "none.geo" means
    // no grid, but "grid_none" does not, as its first 8 characters are "grid_non".
    std::string head(FNAME.substr(0, 8));
    io::UPCASE(head);
    const std::string name(io::trim_right(FNAME));
    if (head.find("NONE") != std::string::npos || name.size() < 2) {
        ISTAT = -1;
        return;
    }
    if (!io::file_exists(name)) {
        static const io::Format missing("2A, /");
        io::write(io::CONSOLE_OUT, missing,
                  {std::string_view(" >> Cannot find file "), std::string_view(io::fixed(FNAME, 60))});
        free_line(" read_geom ");
        io::stop_code(50);
    }
    io::open(GRID_CHANNEL, name, io::Status::Old, io::Form::Binary);
    std::vector<uint8_t> magic = io::read_raw(GRID_CHANNEL, model::GEOM_MAGIC_BYTES);
    const bool long_format =
        model::geom_is_long_magic(std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()));
    // The short format has no header: the bytes just probed already belong to its counts and must
    // be read again. In the long format the whole header is then skipped.
    io::rewind(GRID_CHANNEL);
    if (long_format) io::read_raw(GRID_CHANNEL, model::GEOM_HEADER_BYTES);
    int32_t np = 0, ne = 0;
    read_group(model::GEOM_COUNTS_BYTES, name,
               [&](io::ByteReader& in) { return model::decode_geom_counts(in, np, ne); });
    geom.NPGRD = np;
    // Negative counts cannot be sizes in either format.
    if ((long_format && (np < 1 || ne < 1)) || np < 0 || ne < 0) bad_counts(np, ne);
    // This must precede the body read, whose byte count is worked out from np and ne. Counts equal
    // to the limits pass, and a 0 in the short format is left to the mesh check.
    if (np > MNDG || ne > MELG) too_large(np, ne);
    model::GeomMesh mesh;
    if (long_format)
        read_group(model::geom_long_mesh_bytes(np, ne), name,
                   [&](io::ByteReader& in) { return model::decode_geom_long_mesh(in, np, ne, mesh); });
    else
        read_group(model::geom_short_body_bytes(model::GeomLayout::Short, np, ne), name, [&](io::ByteReader& in) {
            return model::decode_geom_short_body(in, model::GeomLayout::Short, np, ne, mesh);
        });
    // Closed before the mesh check, so the return with status 1 leaves no channel open.
    io::close(GRID_CHANNEL);
    const model::GeomFault fault = model::geom_mesh_fault(mesh);
    FAULT = fault.what.empty() ? std::string() : fault.text();
    if (!FAULT.empty()) {
        ISTAT = 1;
        return;
    }
    // The block is filled first, because the move below empties `mesh`.
    store(mesh);
    if (MESH != nullptr) *MESH = std::move(mesh);
    ISTAT = 0;
}

void read_grid_file(std::string_view GRIDF, int log, model::GeomMesh* MESH) {
    int32_t ISTAT = 0;
    std::string FAULT;
    read_geom(GRIDF, ISTAT, FAULT, MESH);
    const std::string name(io::trim_right(GRIDF));
    if (ISTAT == -1) error_report(log, "GRID FILE NAME MEANS NO GRID: " + name);
    if (ISTAT == 1) error_report(log, "DAMAGED GRID FILE " + name + ": " + FAULT);
}

}  // namespace driver
