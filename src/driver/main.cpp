// Process entry: runs the station-weights program and turns every way a run ends into the
// process's exit status.
#include <exception>
#include <iostream>

#include "driver/vordelmax.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

int main(int argc, char** argv) {
    io::set_numerical_mode();
    try {
        driver::VORDELMAX(argc, argv);
    } catch (const io::Stop& stop) {
        // Open files are closed as they stand (scratch files go) before the stop's message.
        io::close_all();
        if (!stop.message.empty()) std::cerr << stop.message << std::endl;
        return stop.status;
    } catch (const std::exception& e) {
        // Not a stop of the program (e.g. memory exhausted): still a failure, never a crash.
        io::close_all();
        std::cerr << "vordelmax: " << e.what() << std::endl;
        return 1;
    }
    io::close_all();
    return 0;
}
