#pragma once
// Empty extension points of the model's main routine.

namespace model {

/// First model call of the process. Does nothing.
void INITHOOK();
/// Before the step's boundary input (`IHOOK` = 0). Do nothing.
void STEPHOOK1();
void STEPHOOK2();
/// Before the step's boundary input (`IHOOK` != 0). Do nothing.
void STEPHOOK3();
void STEPHOOK4();
/// After every iteration. Does nothing.
void ITERHOOK();

}  // namespace model
