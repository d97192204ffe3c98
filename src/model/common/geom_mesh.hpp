#pragma once
// The mesh of a geometry file as plain data: its layout, node, element and width records. The
// geometry file code (model/mesh/geomfile.hpp) reads and writes them and finds what makes a mesh
// unusable; the geometry reader keeps the mesh it decoded last
// (model/mesh/geom_decode_cache.hpp).

#include <array>
#include <cstdint>
#include <vector>

namespace model {

enum class GeomLayout { Long, Short, Regular };

/// One node record. x, y are 8-byte in the long format, 4-byte (widened here) in the others.
struct GeomNode {
    double x = 0.0;
    double y = 0.0;
    float ALFA = 0.0f;  ///< direction angle
    float AO = 0.0f;    ///< bed elevation
};

/// One element record. The short layouts hold NOP and ELORD as 2-byte values (sign-extended).
struct GeomElement {
    std::array<int32_t, 8> NOP{};  ///< node numbers in element order, 0 in unused slots
    int32_t IMAT = 0;              ///< material code (always 2 bytes on file)
    float TH = 0.0f;               ///< direction angle
    int32_t ELORD = 0;             ///< e-th entry of the processing order
};

/// One width record (long and short format).
struct GeomWidth {
    float WIDTH = 0.0f;
    float SS1 = 0.0f;
    float SS2 = 0.0f;
    float WIDS = 0.0f;
};

/// The mesh group's content. NP = nodes.size(), NE = elements.size(); widths has NP entries
/// in the long and short format and is empty in the regular layout.
struct GeomMesh {
    std::vector<GeomNode> nodes;
    std::vector<GeomElement> elements;
    std::vector<GeomWidth> widths;
};

}  // namespace model
