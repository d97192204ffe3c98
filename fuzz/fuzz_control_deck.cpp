// The model's control deck ("w0.txt": file-control block and run-control cards) through the
// card readers, with the driver's grid and constituent file.
#include "fuzz_support.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    if (fuzzsupport::names_outside(data, size)) return 0;
    fuzzsupport::run([] { fuzzsupport::write_model_files(false, true); });
    fuzzsupport::write("w0.txt", data, size);
    fuzzsupport::run(fuzzsupport::model_input);
    return 0;
}
