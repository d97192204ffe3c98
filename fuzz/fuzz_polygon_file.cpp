// The polygon file reader and the polygon steps after it (areas and centroids, nearest nodes,
// station polygons, nodes inside each polygon) on a fixed grid and stations.
#include <vector>

#include "driver/driver_data.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polyfiles.hpp"
#include "driver/polygeom.hpp"
#include "fuzz_support.hpp"
#include "io/channels.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    fuzzsupport::write("poly.txt", data, size);
    fuzzsupport::run([] {
        // A 7 x 7 lattice of nodes 10 apart, and three stations (one off the grid).
        std::vector<double> XG, YG;
        for (int n = 0; n < 49; ++n) {
            XG.push_back(10.0 * (n % 7));
            YG.push_back(10.0 * (n / 7));
        }
        driver::Stations sta;
        sta.NSTA = 3;
        sta.SX = {5.0, 31.0, 5000.0};
        sta.SY = {5.0, 29.5, -40.0};
        sta.SNAME.assign(3, std::string(driver::SNAME_LENGTH, ' '));
        constexpr int LOG = 9;
        io::open(LOG, "run.log");
        driver::Polygons poly;
        driver::Search search;
        driver::read_polygon_file("poly.txt", poly, LOG);
        driver::polygon_centroids(poly, search);
        driver::centroid_nodes(poly, XG, YG, {}, search, LOG);
        driver::station_nodes(sta, XG, YG, search, LOG);
        driver::station_polygons(poly, sta, search);
        driver::polygon_nodes(poly, XG, YG, {}, search, LOG);
    });
    return 0;
}
