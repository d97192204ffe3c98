// The model's geometry reader in every layout: the first byte chooses a raw stream (even) or
// framed records (odd), the rest is the file.
#include "fuzz_support.hpp"
#include "io/channels.hpp"
#include "model/common/blocks.hpp"
#include "model/input/getcard.hpp"
#include "model/mesh/getgeoms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzzsupport::enter_scratch();
    const bool framed = data[0] & 1;
    fuzzsupport::write("geo.bin", data + 1, size - 1);
    fuzzsupport::run([framed] {
        using namespace model;
        // The reader only writes the mesh arrays: they need no reset between inputs.
        BLK1.MAXP = int32_t(MNP);
        BLK1.MAXE = int32_t(MEL);
        io::open(ECHO_CHANNEL, "echo.txt");
        io::open(60, "geo.bin", io::Status::Old, framed ? io::Form::Unformatted : io::Form::Binary);
        BLK1.IGEO = 60;
        int32_t NPF = 0, NEF = 0, NCLF = 0;
        GETGEOMS(NPF, NEF, NCLF);
    });
    return 0;
}
