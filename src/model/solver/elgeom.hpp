#pragma once
// Geometry pass over the one- and two-dimensional elements read from the geometry input.

namespace model {

/// For every active element 1..NE of IMAT 1..900 (a code of 0 or less is inactive):
/// two-dimensional elements (NCORN >= 6) get plan area from COEF2 in mode 0; the others get
/// their direction TH from corner 1 to corner 3 and their length from COEF1 in mode 0.
void ELGEOM();

}  // namespace model
