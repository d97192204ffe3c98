#pragma once
// Initial cohesive sediment bed.

namespace model {

/// Reads the initial cohesive bed of the surface nodes from the control file (channel LIN,
/// directly, from the card in CARDID/CARDBUF on) and has BEDLAY(1) place the initial deposit:
/// the CB card with the bed option (1 one bed for all nodes, 2 node by node) and the elevation
/// option (1: CBE cards of bed elevations follow), CBD cards (node, layer count, deposit) and
/// their CBL layer cards; lists the layers. Missing cards stop with 7301-7304; layer counts,
/// layer and node numbers outside the tables, and layers of some thickness whose density gives no
/// positive dry density or whose critical shear is not positive stop with "ERROR -- ..."; so
/// does a restart file with more deposited layers than the run has. After a restart (|IIC| < 100) no card is read: the waiting
/// deposit is cleared and BEDLAY(1) takes the restart file's layers. Leaves the first card
/// after the bed cards in CARDID/CARDBUF.
void BED();

}  // namespace model
