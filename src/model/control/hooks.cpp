/*
 * Gives the model's hooks empty bodies, so calling them changes nothing.
 */
#include "model/control/hooks.hpp"

namespace model {

void INITHOOK() {}
void STEPHOOK1() {}
void STEPHOOK2() {}
void STEPHOOK3() {}
void STEPHOOK4() {}
void ITERHOOK() {}

}  // namespace model
