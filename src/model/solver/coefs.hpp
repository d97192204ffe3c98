#pragma once
// Rules shared by the element coefficient routines: the choice of routine for an element, the
// flow-direction angle, the density-gradient dispersion, the stratification factor, the
// low-diffusion messages, the point Jacobian of the plane elements and the scatter of the
// element right-hand sides into R1.
//
// Every element routine is called as (element number N, MODE): MODE 0 geometry only (element
// integrals, nothing else changes); MODE 1 matrix `ESTIFM`, right-hand sides `F` added into `R1`,
// masses into `EMASS`; MODE 3 treated as 1; MODE 2 right-hand sides and masses, `ESTIFM` stays 0.

#include <cstddef>
#include <cstdint>
#include <string_view>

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

/// The Jacobian of an element's local coordinates at one integration point: the sums of the
/// local derivatives `sx`, `se` of the shape functions times the node coordinates x, y, node by
/// node in node order.
struct Jacobian {
    double j11, j12, j21, j22;
    double det() const { return j11 * j22 - j12 * j21; }
};

/// Jacobian over `ncn` nodes.
inline Jacobian jacobian(const double* sx, const double* se, const float* x, const float* y, int32_t ncn) {
    Jacobian J{0.0, 0.0, 0.0, 0.0};
    for (int32_t j = 0; j < ncn; ++j) {
        J.j11 += sx[j] * x[j];
        J.j12 += sx[j] * y[j];
        J.j21 += se[j] * x[j];
        J.j22 += se[j] * y[j];
    }
    return J;
}

/// Jacobian over a node count fixed at compile time (the same sums, unrolled).
template <int32_t NC>
inline Jacobian jacobian(const double* sx, const double* se, const float* x, const float* y) {
    return jacobian(sx, se, x, y, NC);
}

/// Flow-direction angle of a vector (u, v): atan2(v, u), 0 when both are 0, reduced by 3.14159
/// when it lies strictly between 1.570795 and 4.712385 (a flow and its reverse share an axis).
float flow_angle(float u, float v);

/// Density-gradient dispersion of material type m (`DGA`(m) not 0): with the relative density
/// gradient G (1/m), depth Hp (m) and tidally averaged speed ubar (m/s),
/// u* = max(`USTAR_MIN`(m), 0.03 ubar), Ri = |G GRAV Hp^2 / u*^2|,
/// D = u* Hp `DGA`(m) Ri^`DGB`(m) (0 when Ri is 0), capped at `DGMAX`(m). Returns D (m2/s).
float density_gradient_dispersion(int32_t m, float G, float Hp, float ubar);

/// Factor on the vertical diffusion coefficient from r = (d rho/dz)/rho (1/m): 1 when r >= 2.0e-7;
/// else, with x = -0.3048 r, max(0.05, 6.888e-5 x^-0.7) when x > 1.1335e-6, else 1.
/// In 4-byte arithmetic (the width-averaged vertical elements).
float stratification_factor(float r);
/// The same factor with x and its power formed in 8-byte arithmetic (the three-dimensional
/// elements).
float stratification_factor_8(float r);

/// Where the element right-hand sides go: value (equation e, member K) at
/// base[e * row + (K - 1) * member], `R1` itself; or nowhere (base null) while the solver holds
/// them back from `F` to add them itself.
struct RhsTarget {
    float* base = nullptr;
    std::size_t row = 0;
    std::size_t member = 0;
};
/// `R1`(e, K) as a target.
RhsTarget r1_target();

/// Adds `F`(j, K) into `R1`(`NBC`(n_j), K) (or the target's place for it) for local nodes
/// j = 1..`NCN` of element N and members K = 1..`NQG`, skipping nodes without an equation
/// (`NBC` <= 0).
void scatter_rhs(int32_t N);
void scatter_rhs(int32_t N, const RhsTarget& t);
/// The same from the values f (local node j, member K at f[(K - 1) * ld + j - 1]) of an element
/// of ncn nodes, nqg members.
void scatter_rhs(int32_t N, const RhsTarget& t, int ncn, const float* f, std::size_t ld, int32_t nqg);

/// Echo-file line of a low diffusion coefficient of a one-dimensional element:
/// "  Low diffusion for Elem ", N, "  Time = ", TET, " DIFX = ", difx.
void echo_low_diffusion(int32_t N, float difx);
/// Echo-file line of low diffusion coefficients of a two-dimensional element:
/// "  Low diffusion for Elem ", N, "  Time = ", TET, " DIFA = ", difa, "  DIFB = ", difb.
void echo_low_diffusion(int32_t N, float difa, float difb);

/// Material number of element N: `IMAT`(N) mod 100.
int32_t material_of(int32_t N);

/// Ends the run in `routine` for element N, whose material code leaves material type 0 (a whole
/// hundred), which has no diffusion data: "ERROR -- element N has material code ...", then
/// "STOP in <routine>", on the listing and the console; exit status 1.
[[noreturn]] void no_diffusion_material(std::string_view routine, int32_t N);

/// Channel width of a one-dimensional column node at its height: the trapezoid of the reference
/// column (bed to `ELEV`) mapped onto the present depth,
/// `WIDTH` + (`SS1` + `SS2`) (z - `AO`) `DEP` / (`ELEV` - `AO`) (m), the reference depth
/// `ELEV` - `AO` taken as at least 0.001.
float node_width(int32_t n);

/// Water density of node n (kg/m3): `DENSAL2` of the salinity constituent when there is one,
/// else `DENTEM` of the temperature constituent when there is one, else 1001.04.
float water_density(int32_t n);

}  // namespace model
