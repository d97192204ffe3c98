#pragma once
// The model's input stage on files in the current directory: the file management of a model
// call and the run-control input (every card up to the initial conditions), as a model call
// starts. Shared by the control-deck and the constituent-file targets.

#include <string>

namespace fuzzsupport {

/// Writes the driver's grid "grid.bin" (two quadrilaterals) and, unless told otherwise, its
/// control file "w0.txt" and constituent file "noDecay5.zqk".
void write_model_files(bool control_file, bool constituent_file);

/// The start of a model call up to and including its run-control input.
void model_input();

}  // namespace fuzzsupport
