#include "driver/vordelmax.hpp"

namespace driver {

void VORDELMAX(int, char**) {}

}  // namespace driver
