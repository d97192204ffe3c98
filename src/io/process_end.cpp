#include "io/process_end.hpp"

#include <exception>
#include <iostream>
#include <string>

#include "io/channels.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"

namespace io {

int run_to_exit_status(std::string_view program, const std::function<void()>& body) {
    set_numerical_mode();
    report_file_size_limit();
    try {
        body();
    } catch (const Stop& stop) {
        // Open files are closed as they stand (scratch files go) before the stop's message. A
        // run that ends well but whose files lose their last bytes at the close has failed.
        const std::string failure = close_all();
        if (!stop.message.empty()) std::cerr << stop.message << std::endl;
        if (stop.status == 0 && !failure.empty()) {
            std::cerr << failure << std::endl;
            return 1;
        }
        return stop.status;
    } catch (const std::exception& e) {
        // Not a stop of the program (e.g. memory exhausted): still a failure, never a crash.
        close_all();
        std::cerr << program << ": " << e.what() << std::endl;
        return 1;
    }
    const std::string failure = close_all();
    if (!failure.empty()) {
        std::cerr << failure << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace io
