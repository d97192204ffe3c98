#pragma once
// The geometry reader's group buffer and the mesh group it decoded last: the mesh layer's own
// state, kept for the process (the model's file management resets none of it, see
// model/control/file.hpp). The decoded mesh and its fault depend on nothing but the layout, the
// counts and the group's bytes, so a model call whose group has exactly the same bytes takes
// the held mesh as it is (GETGEOMS, getgeoms.cpp). Defined in geom_decode_cache.cpp.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/mesh/geomfile.hpp"

namespace model {

struct GeomDecodeCache {
    /// The reader's buffer of the group read last; it keeps its room from one call to the next.
    std::vector<uint8_t> bytes;

    /// The mesh group decoded last: whether one is held, the layout, counts and byte offset of
    /// the mesh in its group, the group's bytes, and the mesh decoded from them.
    bool held = false;
    GeomLayout layout = GeomLayout::Long;
    int32_t np = 0, ne = 0;
    std::size_t offset = 0;
    std::vector<uint8_t> group;
    GeomMesh mesh;
    /// The mesh's fault (geom_mesh_fault), once `checked`.
    bool checked = false;
    GeomFault fault;
};

extern GeomDecodeCache GEOM_DECODE_CACHE;

}  // namespace model
