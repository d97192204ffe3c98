#pragma once
// Bed-constituent update at the end of a time step.

namespace model {

/// Moves the bed concentrations `CONB` of the bed-coupled constituents over the step.
/// Constituents with the same BEDM value g form bed group g (groups 1 to the largest `IBEDQ`,
/// in turn, each seeing the bed values the groups before it left). For every node of every
/// surface element (or the bed face `ELWK3` beneath it) with 0 < `IMAT` < 900 or
/// 2000 < `IMAT` < 3000, the bed-mode rates of `WQSRC` at the node are summed with the node's
/// share of the element area (line elements: times `WIDTH`) and the bed thickness (`BEDTHK`,
/// or for temperature the equivalent water thickness of its bed line) as weights; each bed value
/// then moves by the weighted mean rate times the step (one day for a steady step). In a steady
/// step (`DELT` <= 1e-5) the group members' bed values take the water-column values `CONC`
/// instead. A node on no such element keeps its bed values; a group without members is passed
/// over. Sets `NCN` to each element's node count (3 for line elements); leaves `NPS` at the
/// number of bed groups + 1.
void BEDUPD();

}  // namespace model
