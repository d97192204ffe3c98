#include "io/channels.hpp"

namespace io {

void close_all() {}

}  // namespace io
