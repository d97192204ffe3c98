#pragma once
// Bed shear of the current, cohesive sediment and sand.

namespace model {

/// Shear velocity USTAR and bed shear stress TAUB [out] at every surface node and the bottom node
/// of its vertical line, from the current there by the rough-bed log law (ZROUGH > 1e-4) or the
/// smooth-bed law solved by iteration (a listing line when it does not converge); TAUBI as well
/// in the first step. A line with nodes below takes its depth-mean current under the rough law.
void BEDSHR();

}  // namespace model
