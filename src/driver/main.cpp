// Process entry: runs the station-weights program and turns every way a run ends into the
// process's exit status.
#include "driver/vordelmax.hpp"
#include "io/process_end.hpp"

int main(int argc, char** argv) {
    return io::run_to_exit_status("vordelmax", [&] { driver::VORDELMAX(argc, argv); });
}
