#pragma once
// Heat-budget clock and radiation of a time step.

namespace model {

/// Advances the heat-budget clock `HOUR`, `TET`, `DAYOFY`, `IYR` over the step, has the
/// meteorological data of each part of the step read and fills `SOLARQ` and `ATMLWQ` per
/// element type. Not built in this version: a run that needs it (a solved temperature, algae or
/// coliforms) stops with a message naming it.
void RADIAT();

}  // namespace model
