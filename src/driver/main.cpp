// Process entry: runs the station-weights program and turns every way a run ends into the
// process's exit status.
#include <exception>
#include <iostream>
#include <string>

#include "driver/vordelmax.hpp"
#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

int main(int argc, char** argv) {
    io::set_numerical_mode();
    io::report_file_size_limit();
    try {
        driver::VORDELMAX(argc, argv);
    } catch (const io::Stop& stop) {
        // Open files are closed as they stand (scratch files go) before the stop's message. A
        // run that ends well but whose files lose their last bytes at the close has failed.
        const std::string failure = io::close_all();
        if (!stop.message.empty()) std::cerr << stop.message << std::endl;
        if (stop.status == 0 && !failure.empty()) {
            std::cerr << failure << std::endl;
            return 1;
        }
        return stop.status;
    } catch (const std::exception& e) {
        // Not a stop of the program (e.g. memory exhausted): still a failure, never a crash.
        io::close_all();
        std::cerr << "vordelmax: " << e.what() << std::endl;
        return 1;
    }
    const std::string failure = io::close_all();
    if (!failure.empty()) {
        std::cerr << failure << std::endl;
        return 1;
    }
    return 0;
}
