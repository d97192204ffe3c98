#pragma once
// Fixed dimensions of the model's global data. Every block array is sized from these.

#include <cstddef>

namespace model {

inline constexpr std::size_t MNP = 100000;       ///< nodes (node numbers 1..MNP)
inline constexpr std::size_t MEL = 45000;        ///< elements (element numbers 1..MEL)
inline constexpr std::size_t MQL = 20;           ///< constituent slots per node, passes, members per pass
inline constexpr std::size_t MMAT = 100;         ///< material types (tables 0..MMAT or 1..MMAT)
inline constexpr std::size_t MEQ = 100000;       ///< equations (and equations per buffer block)
inline constexpr std::size_t MFRNT = 350;        ///< front width of the frontal solver
inline constexpr std::size_t MEU = 20;           ///< unknowns per element (element matrix MEU x MEU)
inline constexpr std::size_t MBUFSZ = 12400000;  ///< eliminated-equation storage, words
inline constexpr std::size_t MSAVST = 24000;     ///< saved solution steps
inline constexpr std::size_t MCCL = 40;          ///< continuity lines
inline constexpr std::size_t MCCLN = 96;         ///< node positions per continuity line
inline constexpr std::size_t MLAY = 6800;        ///< nodes of the layer table
inline constexpr std::size_t NALYM = 8;          ///< layers per node of the layer table
inline constexpr std::size_t MSPN = 100;         ///< selected nodes (SP cards)
inline constexpr std::size_t MLAB = 30;          ///< constituent name and unit labels
inline constexpr std::size_t MBLAY = 17;         ///< cohesive bed layers per node
inline constexpr std::size_t MLAYER = 7;         ///< deposited cohesive bed layers (NLAYT at most)
inline constexpr std::size_t MIBLAY = 6;         ///< initial cohesive bed layers per node (tables 0..MIBLAY)
inline constexpr std::size_t MARBQ = 6;          ///< arbitrary constituents
inline constexpr std::size_t MMETF = 25;         ///< met files (met sets)
inline constexpr std::size_t MSNDC = 5;          ///< sand class slots
inline constexpr std::size_t MBUFF = 9999;       ///< numbered buffer files

}  // namespace model
