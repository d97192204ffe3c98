// The station file reader.
#include "driver/driver_data.hpp"
#include "driver/polyfiles.hpp"
#include "fuzz_support.hpp"
#include "io/channels.hpp"

// Writes the input as sta.txt and runs the station reader on it, with a fresh Stations each time
// and the log channel already open.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    fuzzsupport::write("sta.txt", data, size);
    fuzzsupport::run([] {
        constexpr int LOG = 9;
        io::open(LOG, "run.log");
        driver::Stations sta;
        driver::read_station_file("sta.txt", sta, LOG);
    });
    return 0;
}
