#pragma once
// Upper-casing of text fields, shared by the driver's readers and the model's inflow readers.

#include <string>

namespace io {

/// Replaces every letter a..z of [in,out] STR, over its whole length, by its capital.
void UPCASE(std::string& STR);

}  // namespace io
