#pragma once
// Three-dimensional network built from the surface mesh and its layer definitions.

namespace model {

/// Builds the network of nodes and elements under the layered surface nodes and rebuilds
/// the element order. This version builds the network of an unlayered mesh (every NDEP 1):
/// no node or element is made, every active element is marked not layered (NOLAY), surface
/// nodes get elevation ELEV, corner nodes NSURF = their number and all other nodes NSURF =
/// minus their number, junction elements (NETYP 18) become 8 and special elements (17) 7.
/// A layered mesh stops the run with a message.
void THREED();

}  // namespace model
