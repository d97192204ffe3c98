#pragma once
// Sand transport capacity formulas: Ackers-White, van Rijn and Brownlie, and the Manning shear
// velocity.

namespace model {

/// Manning shear velocity u* [out] = sqrt(GRAV) * n * U / h^(1/6), with the bed Manning
/// coefficient n = VISC, the speed U [in] (m/s) and the depth h [in] (m).
void USTRMN(float h, float& ustar, float U);

/// Ackers-White capacity for the speed U (m/s), depth h (m) and viscosity nu (m2/s) [in]:
/// pass 1 with the diameter d35 (SNDW3), and with several classes (ISANDC(1) < ISANDC(2)) a
/// pass per class with its diameter DSAND(j), scaled so that the classes add up to the pass-1
/// total. Fills SANDCAP(1..5) [out] (a concentration fraction, each at most SCAPMX), leaves
/// the shear velocity in ustar [out] and returns the pass-1 total.
float ACKWHT(float U, float h, float nu, float& ustar);

/// Van Rijn capacity, as ACKWHT with the pass-1 diameter d50 (D50S) and d90 (D90S). Stops with
/// 110 when the dimensionless grain size is at most 1, 111 when d50 < 0.1 mm and 114 when
/// d50 >= 2 mm.
float SANDCAP1(float U, float h, float nu, float& ustar);

/// Brownlie capacity, as ACKWHT with the pass-1 diameter d50 and the geometric standard
/// deviation exp(ln(d90/d50)/1.29); a class takes its diameter in place of d50. Leaves
/// ustar = 0.
float SANDCAP2(float U, float h, float nu, float& ustar);

}  // namespace model
