// The driver's reader of the model's results file ("w0.brs"); its operator pause reads an
// empty console.
#include "driver/driver_data.hpp"
#include "driver/read_torveqfile.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    fuzzsupport::write("w0.brs", data, size);
    fuzzsupport::run([] {
        driver::Results res;
        driver::read_torveqfile(res);
    });
    return 0;
}
