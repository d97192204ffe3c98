#pragma once
// Small text routines of the driver.

#include <cstddef>
#include <string>
#include <string_view>

#include "io/upcase.hpp"

namespace driver {

/// Replaces every letter a..z of [in,out] STR, over its whole length, by its capital (the
/// record layer's, which the model's inflow readers call as well).
using io::UPCASE;

/// A copy of S without its leading blanks, cut or blank-padded to `length` characters.
std::string LSTRIP(std::string_view S, std::size_t length);

}  // namespace driver
