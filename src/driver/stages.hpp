#pragma once
// The stages of a station-weights run as the main routine calls them, one call per stage.
// Each forwards to the routine that does the work; the run's data (grid coordinates, polygons,
// stations, search results, model results, weights table) live here for the whole process.

#include <cstdint>
#include <string_view>

namespace driver::stages {

/// Reads the grid file GRIDF and copies its node coordinates into the driver's XG, YG.
/// Returns the number of grid nodes NPGRD.
int32_t read_grid(std::string_view GRIDF, int log);
/// Reads the polygon file (with its own count lines on console and log).
void read_polygons(std::string_view POLYF, int log);
/// Reads the station file.
void read_stations(std::string_view STAF, int log);
/// Number of stations read.
int32_t station_count();

/// Area and centroid of every polygon.
void polygon_centroids();
/// Grid node nearest each polygon centroid (with distance warnings).
void centroid_nodes(int log);
/// Grid node nearest each station (with distance warnings).
void station_nodes(int log);
/// Polygon of each station.
void station_polygons();
/// Grid nodes inside each polygon (with its progress lines).
void polygon_nodes(int log);

/// Weights table of every polygon and station, all 0.
void create_weights();
/// Writes the model's constituent-definition file and the control file of run `run` (1-based).
void write_model_input(std::string_view GRIDF, int32_t run);
/// One model run.
void run_model();
/// Reads the model's results file.
void read_results();
/// Stores the columns FIRST..FIRST+NC-1 of the weights table from the results just read.
void store_weights(int32_t FIRST, int32_t NC);
/// Normalises the weights table and writes the weights file WTF (left open until the run ends).
void write_weights(std::string_view WTF, int log);

}  // namespace driver::stages
