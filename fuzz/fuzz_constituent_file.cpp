// The model's constituent-definition file ("noDecay5.zqk") through the card readers, with the
// driver's control deck and grid.
#include "fuzz_support.hpp"
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::enter_scratch();
    fuzzsupport::run([] { fuzzsupport::write_model_files(true, false); });
    fuzzsupport::write("noDecay5.zqk", data, size);
    fuzzsupport::run(fuzzsupport::model_input);
    return 0;
}
