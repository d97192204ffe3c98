#pragma once
// Node averages of the iteration accumulators.

namespace model {

/// Divides AVG1 and AVG2 by AVGN at every node 1..NP where AVGN exceeds 1.0E-4.
void NODAVG();

}  // namespace model
