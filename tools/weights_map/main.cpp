// weights_map: draws the station weights of a run as an SVG map.
//
// Usage: weights_map INPUT_FILE SVG_FILE
//   INPUT_FILE  the run's input file (the grid, station, polygon and weights files, one a line,
//               as the program reads them: relative names from the current directory)
//   SVG_FILE    the map to write (written whole beside itself, then renamed into place)
// Exit status 0 when the map is written, 1 when a file is missing or refused, 2 on a usage error.
#include <exception>
#include <iostream>
#include <string>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "weights_map/weights_map.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: weights_map INPUT_FILE SVG_FILE" << std::endl;
        return 2;
    }
    io::set_numerical_mode();
    io::report_file_size_limit();
    try {
        weights_map::run(argv[1], argv[2]);
    } catch (const io::Stop& stop) {
        const std::string failure = io::close_all();
        if (!stop.message.empty()) std::cerr << stop.message << std::endl;
        if (stop.status == 0 && !failure.empty()) {
            std::cerr << failure << std::endl;
            return 1;
        }
        return stop.status;
    } catch (const std::exception& e) {
        io::close_all();
        std::cerr << "weights_map: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
