#include "model/control/wqldfile.hpp"

#include <algorithm>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "model/common/blktim.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/param.hpp"

namespace model {

void WQLDFILE(int32_t /*number*/, float* values, int32_t /*year*/, float /*day*/, float /*hour*/, int32_t kind,
              int32_t nqal, float /*model_hour*/) {
    if (BLKTIM.IUGRF == 0) {
        io::write_free(io::CONSOLE_OUT, io::Items{"Filename for Water Quality loads missing"});
        io::write_free(io::CONSOLE_OUT, io::Items{"Enter filename for Quality graphs"});
        static const io::Format name_format("A");
        std::string name(8, ' ');
        io::read(io::CONSOLE_IN, name_format, io::Targets{io::text(name, 8)});
        io::open(LOAD_FILE_CHANNEL, io::trim_right(name), io::Status::Old);
        BLKTIM.IUGRF = LOAD_FILE_CHANNEL;
    }
    // The file's layout and its matching to the model time are not defined, so no record is
    // read and every load-file card receives zeros (at most MQL + 1 values).
    const int32_t m = std::min<int32_t>(kind >= 2 ? nqal + 1 : nqal, int32_t(MQL) + 1);
    std::fill_n(values, std::max<int32_t>(m, 0), 0.0f);
}

}  // namespace model
