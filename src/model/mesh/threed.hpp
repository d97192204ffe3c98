#pragma once
// Three-dimensional network built from the surface mesh and its layer definitions.

namespace model {

/// Builds the network the model solves on from the surface mesh of GETGEO and the boundary-node
/// marks (NBOUND):
/// 1. columns: under every layered surface node of an element a column of new nodes (a corner
///    node per layer a mid-height and a layer node, the layer nodes at the elevations of the
///    node's layer fractions, the last on the bed; a mid-side node one node per layer); NSURF of
///    column nodes and corner nodes is their surface node, every other node n of the surface
///    mesh gets -n; NDEP of a corner node becomes 2L + 1;
/// 2. faces: a bed face (IMAT + 2000) and a surface face (IMAT + 1000) for every layered element;
///    NOLAY marks the elements with an unlayered node;
/// 3. side faces (IMAT + 3000) along sides whose mid-side node is a boundary node, and the new
///    element order, column by column: the element, its surface face, its side faces layer by
///    layer with its volume element of each further layer before them, its bed face;
/// 4. volume elements by walking the columns layer by layer: 20-node bricks, 15-node wedges,
///    13-node pyramids and 10-node tetrahedra where corner columns end at different depths,
///    vertical slices (IMAT + 5000) under one-dimensional elements, and copies of special
///    elements at every level of their first node's column.
/// An unlayered mesh (every NDEP 1) gets no node and no element: the order stays as it was,
/// junction elements (NETYP 18) become 8 and special elements (17) 7.
/// Stops: a node or element number above MAXP or MAXE (the overflow report on the listing,
/// code 8120); a layered node whose bed is at or above the surface or whose layer elevations do
/// not fall, and a layer count outside 0..8 (message, exit status 1); a quadrilateral whose
/// corner columns end in a combination no element fits (each reported on the listing, then the
/// stop after the whole pass, exit status 1).
void THREED();

/// Restores, for a network read from a three-dimensional geometry file, what THREED set that
/// the file does not hold, by the rules THREED builds with:
/// - NESURF: the elements before the first bed face (or, without faces, the first copy of a
///   special element); NE when there is neither;
/// - NETYP of every active element (faces 1, 2, 11, 12, 13; slices 15, junction slices 18 with
///   NCORN 8; bricks, wedges, pyramids, tetrahedra 21 to 24; special copies 17; the other surface
///   elements by their node count as the geometry input gives it, 17 becoming 7 and 18 becoming
///   8 as THREED leaves them);
/// - ELWK3 of every layered surface element and LAYREF of its two faces: its surface face
///   follows it in the element order, its bed face is numbered just before that;
/// - NCORN2 and NOPS of the top slices (the surface nodes of the one-dimensional element);
/// - NBELOW 0 below the surface, and SS1, SS2 of the column nodes that THREED gives them.
/// Stops (message, exit status 1) on an element that fits no element THREED makes and on a
/// face without its element.
void restore_network();

}  // namespace model
