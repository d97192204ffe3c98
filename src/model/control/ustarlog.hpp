#pragma once
// Shear velocity of a mean current by the log law.

namespace model {

/// US: smooth-wall shear velocity of mean velocity U (m/s) over depth H (m), by Newton
/// iteration on U / US = 5.75 log10(3.66 US H / nu); US2: the rough-wall value
/// U / (5.75 log10(12.27 H / 0.01)).
void USTARLOG(float U, float H, float& US, float& US2);

}  // namespace model
