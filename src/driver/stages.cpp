/*
 * Keeps the data of one run in a single process-wide RunData and passes its parts to the driver
 * routines. Each stage works on what earlier ones left there: grid, polygons and stations come
 * before the searches, and the searches before the model input. For each group of stations the
 * order is model input, model run, results, stored weights; the weights file comes last.
 */
#include "driver/stages.hpp"

#include <vector>

#include "driver/driver_data.hpp"
#include "driver/geom.hpp"
#include "driver/modelinput.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polyfiles.hpp"
#include "driver/polygeom.hpp"
#include "driver/read_geom.hpp"
#include "driver/read_torveqfile.hpp"
#include "driver/weights.hpp"
#include "model/control/wqmain.hpp"

namespace driver::stages {

namespace {

struct RunData {
    std::vector<double> XG, YG;   ///< grid node coordinates, XG[n-1]
    Polygons poly;
    Stations sta;
    Search search;
    Results res;
    Weights wgt;
    CardImages cards;
};

// Built at the first call and kept until the process ends; every caller gets the same object by
// reference.
RunData& run_data() {
    static RunData d;
    return d;
}

}  // namespace

// No mesh is asked for, so the elements are gone after the read; only the active flags in `geom`
// still reflect them.
int32_t read_grid(std::string_view GRIDF, int log) {
    read_grid_file(GRIDF, log);
    copy_grid(run_data().XG, run_data().YG);
    return geom.NPGRD;
}

void read_polygons(std::string_view POLYF, int log) { read_polygon_file(POLYF, run_data().poly, log); }
void read_stations(std::string_view STAF, int log) { read_station_file(STAF, run_data().sta, log); }
int32_t station_count() { return run_data().sta.NSTA; }

void polygon_centroids() { driver::polygon_centroids(run_data().poly, run_data().search); }

void centroid_nodes(int log) {
    RunData& d = run_data();
    driver::centroid_nodes(d.poly, d.XG, d.YG, d.search, log);
}

void station_nodes(int log) {
    RunData& d = run_data();
    driver::station_nodes(d.sta, d.XG, d.YG, d.search, log);
}

void station_polygons() { driver::station_polygons(run_data().poly, run_data().sta, run_data().search); }

void polygon_nodes(int log) {
    RunData& d = run_data();
    driver::polygon_nodes(d.poly, d.XG, d.YG, d.search, log);
}

void create_weights() { driver::create_weights(run_data().wgt, run_data().poly.NPOLY, run_data().sta.NSTA); }

void write_model_input(std::string_view GRIDF, int32_t run) {
    RunData& d = run_data();
    WRTZQKFIL();
    BLDCTL(d.cards, GRIDF);
    // The model holds each station's tracer at the node nearest its polygon's centroid.
    std::vector<int32_t> station_node(static_cast<std::size_t>(d.sta.NSTA));
    // Without polygons there is no centroid node: node 1, as the node search gives then.
    for (std::size_t s = 0; s < station_node.size(); ++s) {
        // SPOLY counts from 1, so polygon 3 takes NODEC[2]. A value of 0 wraps to the largest
        // size_t, fails the range test below and gives node 1.
        const std::size_t p = static_cast<std::size_t>(d.search.SPOLY[s] - 1);
        station_node[s] = p < d.search.NODEC.size() ? d.search.NODEC[p] : 1;
    }
    write_control_file(d.cards, run, station_node);
}

void run_model() { model::WQMAIN(); }
// The next call overwrites the same results table, so store_weights must run in between.
void read_results() { read_torveqfile(run_data().res); }

// With seven stations in groups of five, the second run has FIRST 6 and NC 2.
void store_weights(int32_t FIRST, int32_t NC) {
    RunData& d = run_data();
    driver::store_weights(d.wgt, d.search, d.res, FIRST, NC);
}

void write_weights(std::string_view WTF, int log) {
    RunData& d = run_data();
    normalise_weights(d.wgt);
    refuse_undefined_weights(d.wgt, d.sta, log);
    write_weights_file(WTF, d.wgt, d.search, d.sta, log);
}

}  // namespace driver::stages
