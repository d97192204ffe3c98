// The station-weights program on an input file of file names, as named on the command line.
#include "driver/vordelmax.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    if (fuzzsupport::names_outside(data, size)) return 0;
    fuzzsupport::write("input.txt", data, size);
    fuzzsupport::run([] {
        char program[] = "vordelmax", input[] = "input.txt";
        char* argv[] = {program, input, nullptr};
        driver::VORDELMAX(2, argv);
    });
    return 0;
}
