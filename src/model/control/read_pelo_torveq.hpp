#pragma once
// Reading the PELO data set: element inflows and the concentrations they carry.

#include <cstdint>
#include <string>

namespace model {

/// Reads the next line of [in] channel as A8, A72 into [out] id (8 characters, upper-cased)
/// and [out] data (72 characters), passing over lines whose id begins "COM" or is all blank.
/// [out] eof: 1 at end of file (id and data then undefined), else 0.
void PELONEXT(int32_t channel, std::string& id, std::string& data, int32_t& eof);

/// Reads the whole data set on channel IPELO into QPELO: QPELO(e, 0) = 0 for every element,
/// then for each "DL" card QPELO(e, 0) = its inflow and QPELO(e, 1..NQAL) = its concentrations
/// (a later card for an element replaces an earlier one). The cards end at "ENDDAT", at any
/// other card that is no comment, or at end of file. Lists the cards on LOUT. A card whose NEST
/// is not 2, or whose element is not in the mesh (outside the element table, IMAT = 0 or no
/// first node), stops the run with a text.
void READ_PELO_TORVEQ();

}  // namespace model
