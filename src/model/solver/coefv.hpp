#pragma once
// Element coefficients of the width-averaged vertical elements: the slices (x-z plane) under a
// layered one-dimensional channel element; also the two-dimensional elements with special
// material codes, which get nothing.

#include <cstdint>

namespace model {

/// Element matrix and right-hand sides of vertical slice N for the current pass, every
/// equation weighted with the channel width at the point.
/// Every mode first recomputes the node densities `RHO` of the element's nodes. An element
/// with `IMAT`(N) mod 1000 of 900 or more gets zero matrix and right-hand sides in every mode.
/// MODE 0: direction `TH`(N) and curved length `AREA`(N) of the slice's horizontal side;
/// `AREA2`(N) = `AREA3`(N) = 0. MODE 1 or 3: matrix `ESTIFM`(1..NCN, 1..NCN), right-hand sides
/// `F`(1..NCN, 1..NQG) added into `R1`, masses into `EMASS`(N, 1..NQAL), width-weighted area
/// into `AREA2`(N); MODE 2: as 1 without the matrix. Elements of type 17 get zero matrix and
/// right-hand sides. The transformed form (`INOTR` not 1) is built as the untransformed one
/// (noted once per run on the listing).
/// Sets `NCN` = `NCORN`(N). Stops with a text on a diffusion option outside 0..4; stops with a
/// message naming the element when the slice has no horizontal extent.
void COEFV(int32_t& N, int32_t& MODE);

}  // namespace model
