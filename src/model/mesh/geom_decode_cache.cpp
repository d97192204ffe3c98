// The geometry reader's own lasting state, in static storage.

#include "model/mesh/geom_decode_cache.hpp"

namespace model {

GeomDecodeCache GEOM_DECODE_CACHE;

}  // namespace model
