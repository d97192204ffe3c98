#pragma once
// Sand transport capacity.

namespace model {

/// Transport capacity of every sand class at every node. Not built in this version: a run
/// carrying sand stops with a message naming it.
void SEDIMENT();

}  // namespace model
