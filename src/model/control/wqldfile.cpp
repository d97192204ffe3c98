#include "model/control/wqldfile.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "model/common/blktim.hpp"

namespace model {

namespace {

constexpr int32_t LOAD_CHANNEL = 12;

// The current load record. The file's layout and its matching to the model time are not
// defined, so nothing fills it and every load-file card receives zeros.
std::array<float, 21> load_record{};

}  // namespace

void WQLDFILE(int32_t /*number*/, float* values, int32_t /*year*/, float /*day*/, float /*hour*/,
              int32_t kind, int32_t nqal, float /*model_hour*/) {
    if (BLKTIM.IUGRF == 0) {
        io::write_free(io::CONSOLE_OUT, io::Items{"Filename for Water Quality loads missing"});
        io::write_free(io::CONSOLE_OUT, io::Items{"Enter filename for Quality graphs"});
        static const io::Format name_format("A");
        std::string name(8, ' ');
        io::read(io::CONSOLE_IN, name_format, io::Targets{io::text(name, 8)});
        io::open(LOAD_CHANNEL, io::trim_right(name), io::Status::Old);
        BLKTIM.IUGRF = LOAD_CHANNEL;
    }
    const int32_t m = std::min<int32_t>(kind >= 2 ? nqal + 1 : nqal, int32_t(load_record.size()));
    for (int32_t i = 0; i < m; ++i) values[i] = load_record[std::size_t(i)];
}

}  // namespace model
