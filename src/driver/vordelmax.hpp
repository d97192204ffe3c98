#pragma once
// The station-weights program's main routine.

namespace driver {

/// Runs the whole program: file names, log, grid, polygons and stations, one model run per
/// group of five stations, weights file, clean-up. Ends by returning (normal end) or by io::Stop.
void VORDELMAX(int argc, char** argv);

}  // namespace driver
