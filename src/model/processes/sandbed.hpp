#pragma once
// Sand exchange with the bed and bed change.

namespace model {

/// Relaxation of the sand exchange towards the transport capacity at every node. Not built in
/// this version: a run carrying sand stops with a message naming it.
void SANDRELX();

/// Bed change of the sand bed at the end of a step. Not built in this version: a run carrying
/// sand stops with a message naming it.
void SANDBED();

}  // namespace model
