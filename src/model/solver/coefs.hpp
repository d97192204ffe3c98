#pragma once
// The choice of element coefficient routine for an element.
//
// Every element routine is called as (element number N, MODE): MODE 0 geometry only (element
// integrals, nothing else changes); MODE 1 matrix `ESTIFM`, right-hand sides `F` added into `R1`,
// masses into `EMASS`; MODE 3 treated as 1; MODE 2 right-hand sides and masses, `ESTIFM` stays 0.

#include <cstdint>

namespace model {

/// Calls the element routine that serves element N in MODE: 0 the geometry pass of the run-control
/// input, 1 or 3 the frontal solver, 2 the re-solution. Elements with `IMAT`(N) <= 0 are skipped,
/// as are elements of the geometry pass with `NETYP`(N)/10 not 1 or 2 and `IMAT`(N) >= 900.
/// Order of the tests: faces (1000 < IMAT < 5000) COEFST; NETYP/10 = 2 COEF3; NETYP/10 = 1 with
/// IMAT < 900 COEF2; NETYP/10 = 1 with 904 <= IMAT <= 997 and NETYP not 17 COEFJ(N, 1) in modes
/// 1 and 3, COEFJ(N, 2) in mode 2, COEFV in mode 0; NETYP/10 = 1 otherwise (short special
/// elements, NETYP 17, included) COEFV, which gives special codes nothing; any other NETYP COEF1.
void element_coefs(int32_t& N, int32_t& MODE);

/// Whether element_coefs calls COEF2 for element N (in a mode other than 0).
bool is_coef2_element(int32_t N);

}  // namespace model
