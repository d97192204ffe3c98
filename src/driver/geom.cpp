#include "driver/geom.hpp"

namespace driver {

Geom geom;

}  // namespace driver
