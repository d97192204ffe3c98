// Process entry: runs the station-weights program and turns every way a run ends into the
// process's exit status.
#include <cstdio>
#include <iostream>

#include "driver/vordelmax.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

int main(int argc, char** argv) {
    io::set_numerical_mode();
    int status = 0;
    try {
        driver::VORDELMAX(argc, argv);
    } catch (const io::Stop& stop) {
        status = stop.status;
        io::close_all();
        if (!stop.message.empty()) std::cerr << stop.message << std::endl;
        return status;
    }
    io::close_all();
    return status;
}
