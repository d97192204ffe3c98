#pragma once
// Small text routines shared by the driver's readers and the model's input readers:
// upper-casing and the trimming of leading blanks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace io {

/// Replaces every letter a..z of [in,out] STR, over its whole length, by its capital.
void UPCASE(std::string& STR);

/// Replaces each letter a-z among the first n characters of [in,out] text by its capital;
/// n <= 0 does nothing.
void UPCASEN(std::string& text, int32_t n);

/// A copy of S without its leading blanks, cut or blank-padded to `length` characters.
std::string LSTRIP(std::string_view S, std::size_t length);

}  // namespace io
