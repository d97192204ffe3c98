#pragma once
// Initial cohesive sediment bed.

namespace model {

/// Reads the initial cohesive bed of every surface node from the control file (channel LIN,
/// from the card in BLKCHR) and places the initial deposit. Not built yet: the run stops with a
/// message (the station-weights runs carry no cohesive sediment).
void BED();

}  // namespace model
