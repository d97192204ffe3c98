#pragma once
// Geometry input: the geometry files, element, node and width cards, element types, mid-side
// completion, scaling, layer definitions and junction copy nodes.

namespace model {

/// Reads the binary geometry file (GETGEOMS) or, when I3DGEO is positive, the
/// three-dimensional geometry file; then the "EL"/"EL3D", "ND" and "WD" cards and, on the
/// two-dimensional path, the layer cards by NDP. Sets NP, NE, NPSURF, NESURF, NE3D, NEMIN,
/// NPMIN, NCORN, NCORN2, NETYP, NOPS and NDEP (levels per node). Starts from the card in the
/// look-ahead buffer and leaves there the first card it does not take. A network read from the
/// three-dimensional geometry file gets back what THREED gave it beyond the file
/// (restore_network); the file's order entries lie in 1..NE and it holds at least one element.
void GETGEO();

}  // namespace model
