#pragma once
// Model input generation: the constituent-definition file and the control file that the driver
// writes before every model run.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/driver_data.hpp"

namespace driver {

/// Number of card images: 83 fixed control-file images and the boundary-card template.
inline constexpr int NCARDS = 84;
/// Card images of 80 characters each (index 0 holds image 1).
using CardImages = std::array<std::string, NCARDS>;

/// Writes the constituent-definition file "noDecay5.zqk": five conservative tracers.
void WRTZQKFIL();

/// Fills the 84 card images [out] CARDS; GRIDF is the grid file name (trailing blanks ignored).
void BLDCTL(CardImages& CARDS, std::string_view GRIDF);

/// Writes "1.00" into the last four columns of value field K (1..5) of the 80-column card
/// [in,out] BNLINE; any other K changes nothing.
void SETBNC(std::string& BNLINE, int32_t K);

/// Writes the control file "w0.txt" of run `run` (1-based): the 83 fixed images, one boundary
/// card per station, "ENDSTEP" and "ENDDATA". [in] station_node(s-1) is the grid node of
/// station s (the node nearest to the centroid of the station's polygon).
void write_control_file(const CardImages& CARDS, int32_t run, std::span<const int32_t> station_node);

/// The grid node where the model holds the tracer of station s (1-based): the node nearest to
/// the centroid of the station's polygon ([in] search.SPOLY, search.NODEC), node 1 without
/// polygons, as the node search gives then.
int32_t held_node(const Search& search, int32_t s);

/// Writes the constituent-definition file and the control file of run `run` (1-based) on the
/// grid file GRIDF; each station's tracer is held at the node nearest its polygon's centroid.
void write_model_input(const Search& search, const Stations& sta, std::string_view GRIDF, int32_t run);

}  // namespace driver
