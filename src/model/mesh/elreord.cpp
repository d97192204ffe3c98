#include "model/mesh/elreord.hpp"

#include "model/common/blksed.hpp"

namespace model {

void ELREORD(int32_t iop) {
    // Keeps ELORD as it stands; only the option is recorded.
    BLKSED.IREORD = iop;
}

}  // namespace model
