// The reference grids (long and short layout): nodes inside each polygon and the node of each
// station's tracer, as computed independently.
#include <gtest/gtest.h>

#include <span>
#include <sstream>

#include "driver/driver_data.hpp"
#include "driver/geom.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polyfiles.hpp"
#include "driver/polygeom.hpp"
#include "driver/read_geom.hpp"
#include "driver_fixtures.hpp"
#include "io/platform.hpp"

namespace {

struct Expected {
    std::vector<int32_t> nodes_inside;  // per polygon
    std::vector<int32_t> station_node;  // per station
};

// A heading line selects the list that the following lines fill, and lines before the first
// heading are dropped. Only the number after the first comma is kept: "4,57" adds 57. The position
// in the list therefore comes from the order of the lines, not from the number before the comma.
Expected expected_nodes(const std::string& csv) {
    Expected e;
    std::istringstream in(csv);
    std::vector<int32_t>* into = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("polygon,", 0) == 0) into = &e.nodes_inside;
        else if (line.rfind("station,", 0) == 0) into = &e.station_node;
        else if (into && !line.empty()) into->push_back(std::stoi(line.substr(line.find(',') + 1)));
    }
    return e;
}

}  // namespace

class ReferenceNodes : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceNodes, NodeSearchAndStationNodesReproduceTheReference) {
    const std::filesystem::path dir = testsupport::data_path("reference/" + GetParam());
    testsupport::ScratchDir scratch("refnodes");
    scratch.enter();
    drvtest::Console console;
    io::open(9, "run.log", io::Status::Unknown, io::Form::Text);
    // Starts nonzero, so the check for 0 passes only if read_geom sets it.
    int32_t istat = 1;
    std::string fault;
    driver::read_geom(io::fixed((dir / "grid.bin").string(), 260), istat, fault);
    ASSERT_EQ(istat, 0);
    driver::Polygons poly;
    driver::Stations sta;
    driver::read_polygon_file((dir / "poly.txt").string(), poly, 9);
    driver::read_station_file((dir / "sta.txt").string(), sta, 9);
    // Spans hold no copy of the coordinates, so they are taken after read_geom has filled the
    // grid.
    const std::span<const double> XG = driver::grid_x(), YG = driver::grid_y();
    ASSERT_EQ(XG.size(), std::size_t(driver::geom.NPGRD));
    // Column 2 of GCORD is y, and its node index starts at 1. With the size check above, this
    // shows that the view reaches exactly to the last node.
    EXPECT_EQ(YG.back(), driver::geom.GCORD(driver::geom.NPGRD, 2));
    driver::Search search;
    // The steps share their results through search, so their order matters: centroids come before
    // the nodes closest to them, and the station lookup further down needs both NODEC and SPOLY
    // filled.
    driver::polygon_centroids(poly, search);
    driver::centroid_nodes(poly, XG, YG, driver::grid_active(), search, 9);
    driver::station_nodes(sta, XG, YG, search, 9);
    driver::station_polygons(poly, sta, search);
    driver::polygon_nodes(poly, XG, YG, driver::grid_active(), search, 9);
    io::close_all();

    const Expected e = expected_nodes(testsupport::read_file(dir / "expected-nodes.csv"));
    EXPECT_EQ(search.NPTS, e.nodes_inside);
    std::vector<int32_t> station_node;
    // A station has the node of its polygon's centroid, not the grid node nearest to the station
    // itself. SPOLY counts polygons from 1, hence the - 1: a station in polygon 3 takes NODEC[2].
    for (int32_t p : search.SPOLY) station_node.push_back(search.NODEC[std::size_t(p - 1)]);
    EXPECT_EQ(station_node, e.station_node);
    // Every listed node is inside its polygon by the test itself, in increasing order.
    for (int32_t p = 1; p <= poly.NPOLY; ++p) {
        const auto& nodes = search.IPTS[std::size_t(p - 1)];
        EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
        const auto x = poly.xs(p), y = poly.ys(p);
        for (int32_t n : nodes) {
            // Reset for each node, so a 1 from the node before cannot make this one pass.
            int32_t in = 0;
            // Node numbers count from 1 while the spans count from 0.
            driver::INPOLY(poly.nv(p), x.data(), y.data(), XG[std::size_t(n - 1)], YG[std::size_t(n - 1)], in);
            EXPECT_EQ(in, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceNodes, ::testing::Values("triangles", "mixed", "projected"));
