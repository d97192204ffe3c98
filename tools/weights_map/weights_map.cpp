#include "weights_map/weights_map.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "driver/console_log.hpp"
#include "driver/driver_data.hpp"
#include "driver/geom.hpp"
#include "driver/modelinput.hpp"
#include "driver/nodesearch.hpp"
#include "driver/polyfiles.hpp"
#include "driver/polygeom.hpp"
#include "driver/read_geom.hpp"
#include "driver/replace_file.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "model/common/channel_numbers.hpp"
#include "weights_map/svg_map.hpp"
#include "weights_map/weights_file.hpp"

namespace weights_map {

namespace {

using sv = std::string_view;

constexpr std::size_t NAME_LENGTH = 60;
constexpr int LONGEST_READ = 1024;  // a name read is seen up to this length
// The readers' lines for the log go to a scratch file: the tool keeps no log of its own.
constexpr int LOG = driver::LOG_CHANNEL;

void console(const io::Items& items) { io::write_free(io::CONSOLE_OUT, items); }

[[noreturn]] void refuse(const std::string& message) { driver::error_report(LOG, message); }

/// A file the run reads, as the program requires it: not a directory, and there.
void require(const std::string& name, sv label) {
    if (io::is_directory(name)) refuse(std::string(label) + " IS A DIRECTORY: " + name);
    if (!io::file_exists(name)) refuse(std::string(label) + " NOT FOUND: " + name);
}

struct Names {
    std::string input, grid, stations, polygons, weights;
};

/// The four names of the run's input file, as the program reads them (relative names from the
/// current directory, as for the program).
Names read_input_file(const std::string& input) {
    Names n;
    n.input = input;
    require(input, "INPUT FILE");
    io::open(driver::INPUT_CHANNEL, input, io::Status::Old);
    for (std::string* name : {&n.grid, &n.stations, &n.polygons, &n.weights}) {
        std::string read;
        io::read_free(driver::INPUT_CHANNEL, io::Targets{io::text(read, LONGEST_READ)});
        *name = std::string(io::trim_right(read));
        if (name->size() > NAME_LENGTH) refuse("FILE NAME LONGER THAN 60 CHARACTERS: " + *name);
    }
    io::close(driver::INPUT_CHANNEL);
    return n;
}

/// The map must not replace a file of the run.
void check_map_name(const Names& n, const std::string& map) {
    const std::pair<sv, const std::string*> taken[] = {{"INPUT FILE", &n.input},
                                                       {"GRID FILE", &n.grid},
                                                       {"STATION FILE", &n.stations},
                                                       {"POLYGON FILE", &n.polygons},
                                                       {"WEIGHTS FILE", &n.weights}};
    for (const auto& [label, name] : taken)
        if (driver::same_file(map, *name)) refuse("WEIGHTS MAP WOULD REPLACE THE " + std::string(label) + ": " + map);
}

}  // namespace

void run(std::string_view input, std::string_view svg_file) {
    io::open(LOG, "", io::Status::Scratch);
    const Names names = read_input_file(std::string(input));
    const std::string map(svg_file);
    check_map_name(names, map);
    require(names.grid, "GRID FILE");
    require(names.stations, "STATION FILE");
    require(names.polygons, "POLYGON FILE");
    require(names.weights, "WEIGHTS FILE");

    model::GeomMesh mesh;
    driver::RunData d;
    console({sv("READING GRID FILE...")});
    driver::read_grid_file(io::fixed(names.grid, NAME_LENGTH), LOG, &mesh);
    console({sv("READING POLYGON FILE...")});
    driver::read_polygon_file(names.polygons, d.poly, LOG);
    if (d.poly.NPOLY == 0) refuse("NO POLYGONS IN THE POLYGON FILE: " + names.polygons);
    console({sv("READING STATION LOCATION FILE...")});
    driver::read_station_file(names.stations, d.sta, LOG);
    if (d.sta.NSTA == 0) refuse("NO STATIONS IN THE STATION FILE (COUNT IN COLUMNS 20-25): " + names.stations);
    console({sv("READING WEIGHTS FILE...")});
    WeightsTable table;
    read_weights_file(names.weights, d.sta, names.stations, d.poly, names.polygons, table, LOG);

    // The nodes where the program holds the stations' tracers, found as the program finds them.
    driver::polygon_centroids(d.poly, d.search);
    driver::centroid_nodes(d.poly, driver::grid_x(), driver::grid_y(), driver::grid_active(), d.search, LOG);
    driver::station_polygons(d.poly, d.sta, d.search);
    std::vector<int32_t> held;
    for (int32_t s = 1; s <= d.sta.NSTA; ++s) held.push_back(driver::held_node(d.search, s));

    const MapInput in{names.grid, mesh, d.poly, d.sta, std::move(held), table};
    const std::string svg = svg_map(in);
    console({sv("WRITING WEIGHTS MAP TO FILE "), sv(map), sv("...")});
    const std::string failure = driver::replace_file(map, svg);
    if (!failure.empty())
        driver::error_report(LOG, "WEIGHTS MAP NOT WRITTEN: " + map + " (" + failure + ")",
                             io::write_failure_message(map, failure));
    io::close(LOG);
    io::stop_plain();
}

}  // namespace weights_map
