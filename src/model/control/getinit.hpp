#pragma once
// Initial conditions: a restart file, or initial-condition cards of the control file.

namespace model {

/// Sets the state the first time step starts from: CONC, VDOT, VOLD, VDOTO, the bed set CONB,
/// VOLDB, VDOTB, VDOTOB, SEDIS and BEDEL [out]; for a restart also the bed layers and the clock
/// (TET, DAYOFY, HOUR, TSTART). Reads the restart channel IIC (|IIC| < 100) or the IC, IT, IS
/// and ICB cards of the control file (channel LIN); then calls BED when cohesive sediment is
/// carried and GETVEL for step 0 when MBAND < 0, and requires the card "ENDINIT", which it
/// leaves in BLKCHR.CARDID / CARDBUF.
void GETINIT();

}  // namespace model
