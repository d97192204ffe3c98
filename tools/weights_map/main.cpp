// weights_map: draws the station weights of a run as an SVG map.
//
// Usage: weights_map INPUT_FILE SVG_FILE
//   INPUT_FILE  the run's input file (the grid, station, polygon and weights files, one a line,
//               as the program reads them: relative names from the current directory)
//   SVG_FILE    the map to write (written whole beside itself, then renamed into place)
// Exit status 0 when the map is written, 1 when a file is missing or refused, 2 on a usage error.
#include <iostream>

#include "io/process_end.hpp"
#include "weights_map/weights_map.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: weights_map INPUT_FILE SVG_FILE" << std::endl;
        return 2;
    }
    return io::run_to_exit_status("weights_map", [&] { weights_map::run(argv[1], argv[2]); });
}
