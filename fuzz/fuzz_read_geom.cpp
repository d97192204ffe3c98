// The driver's grid reader, long and short format.
#include <string>

#include "driver/read_geom.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    fuzzsupport::write("grid.bin", data, size);
    fuzzsupport::run([] {
        int32_t ISTAT = 0;
        std::string FAULT;
        driver::read_geom("grid.bin", ISTAT, FAULT);
    });
    return 0;
}
