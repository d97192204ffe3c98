#pragma once
// The driver's grid reader: node coordinates of a binary geometry file into block `geom`.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/common/geom_mesh.hpp"

namespace driver {

/// Reads the grid file FNAME (60 characters, trailing blanks ignored) into geom.NPGRD and
/// geom.GCORD, long or short format by the file's first six bytes. ISTAT = 0 when read;
/// -1 when the name says there is no grid (its first 8 characters, upper-cased, contain
/// "NONE", or it is shorter than 2 characters): then nothing is read or changed; 1 when the
/// mesh is unusable (no nodes or elements, a coordinate not finite, an element naming a node
/// outside the file or none in a corner slot, an order entry outside the elements, no active
/// element): then FAULT says why, naming the node or element, and the grid data is unchanged.
/// A missing file stops with code 50, bad counts with 51, counts above MNDG/MELG with 52
/// (messages on the console); a file shorter than its counts ends the run with error 24.
/// With [out] MESH, a mesh read with ISTAT = 0 is handed over there as decoded (its elements
/// for a drawing of the grid); MESH is untouched otherwise.
void read_geom(std::string_view FNAME, int32_t& ISTAT, std::string& FAULT, model::GeomMesh* MESH = nullptr);

/// read_geom as the driver runs it: a name refused with status -1 or an unusable mesh gets the
/// driver's error report (console and log channel `log`) and ends the run.
void read_grid_file(std::string_view GRIDF, int log, model::GeomMesh* MESH = nullptr);

}  // namespace driver
