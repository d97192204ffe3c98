#pragma once
// Sand exchange with the bed and bed change.

namespace model {

/// Exchange coefficients of the sand constituent ISAND with the bed at every bottom node: its
/// concentration relaxes towards the capacity SNDREL in the erosion time CLERO h / V below
/// capacity, or the deposition time CLDEP h / w_s at or above it, and erosion is limited by
/// the sand SEDIS left in the bed. Writes SNDW1 = 0.4, SNDSET (m/s) and SNDSRC (g/m2/s)
/// [out], so that the exchange into the water is SNDSET C + SNDSRC; ISNDR2 [out] the capacity
/// of every line; SNDREL [in,out] lowered where the bed limits erosion. Dry lines (depth at or
/// below DSET) keep their coefficients.
void SANDRELX();

/// Bed change of the step at every bottom node with water: the exchange rate weighted by ALPHA
/// between the last step's rate and this step's, integrated over DELT into the bed change
/// added to SEDR, BEDEL and SEDIS [in,out]; ISNDR1 [out] the rate as a thickness per second.
/// The first step of a run takes the exchange at its start as the last step's rate. Lines of
/// depth 0 or less are left out (rate 0); an erosion x = DELT R equal to the bed density
/// changes nothing. At print steps the change table goes to the listing; a deposit deeper than
/// the water is warned about.
void SANDBED();

}  // namespace model
