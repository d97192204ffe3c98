#pragma once
// Block BLKNOD: node and element arrays of the mesh and of the solution.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blknod {
    Array2<float, 2, MNP> XY4;  ///< temporary single-precision coordinates of the geometry reader (x/y, node)
    Array1<int32_t, MNP> NBC;   ///< equation number of the node (0 = none; nodes below a surface node carry its number)
    Array2<float, MQL, MNP> CONC;   ///< concentrations (constituent, node)
    Array1<float, MNP> ALFA;        ///< flow-direction angle of the node, radians
    Array1<float, MNP> AO;          ///< bed elevation of the node
    Array2<float, MQL, MNP> VOLD;   ///< concentrations at the start of the step (constituent, node)
    Array2<float, MQL, MNP> VDOT;   ///< time derivative of the concentrations (constituent, node), per second
    Array2<int32_t, MEL, MEU> NOP;  ///< element connectivity (element, local node 1..20)
    Array1<int32_t, MEL> IMAT;      ///< material code per element (0 or less = inactive); a 2-byte field on file
    Array2<float, MEL, 3> DIFF;     ///< x, y and z diffusion per material type (DF cards)
    Array1<int32_t, MEL> ELORD;     ///< element processing order of the frontal solver
    Array1<int32_t, MNP> NFIX;      ///< boundary value imposed at the node
    Array1<int32_t, MNP> NFIX0;     ///< copy of the fixed-node flags
    Array2<float, MQL, MNP> VDOTO;  ///< time derivative at the start of the step (constituent, node)
    Array1<int32_t, MNP> NDEP;      ///< nodes in the vertical line of a surface node, itself included
    Array1<int32_t, MNP> NSURF;     ///< surface node of a column node
    Array1<int32_t, MNP> NDWK1;     ///< work
    Array2<float, MNP, MQL + 1, 1, 0>
        VDFAC;  ///< vertical distribution factor (node, constituent 1..20); column 0 the boundary-node mark NBOUND
    Array1<int32_t, MNP> NBELOW;  ///< base number of the nodes below a surface node
    Array1<float, MEL> TH;        ///< element direction angle
    Array1<int32_t, MNP> NDFLG;   ///< work flags
    Array1<float, MEL> AREA;      ///< element length (one-dimensional) or area (two-dimensional)
    Array1<int32_t, MEL> NCORN;   ///< node count of the element (3; 6 or 8; 10, 13, 15 or 20)
    Array2<float, 6, MNP>
        VEL;                 ///< hydrodynamic values (1 u, 2 v, 3 w, 4 salinity, 5 temperature, 6 passed through; node)
    Array1<float, MNP> DEP;  ///< water depth of the node
    Array2<int32_t, MEL, 8>
        NOPS;  ///< copy of the surface mesh's connectivity (element, local node 1..8); 2-byte on file
    Array1<int32_t, MEL> NCORN2;  ///< copy of NCORN from the element cards
    Array1<float, MNP> WIDTH;     ///< one-dimensional channel bottom width
    Array1<float, MNP> SS1;       ///< one-dimensional channel first side slope
    Array1<float, MNP> SS2;       ///< one-dimensional channel second side slope
    Array1<float, MNP> WIDS;      ///< one-dimensional storage width
    Array1<int32_t, MNP> NDWK8;   ///< work
    Array1<int32_t, MNP> NDWK10;  ///< work
    Array1<int32_t, MEL> NETYP;   ///< element type code (tens digit 0 one-, 1 two-, 2 three-dimensional)
    Array1<int32_t, MEL> NOLAY;   ///< 1 when the element is not layered
    Array1<float, MNP> RHO;       ///< water density of the node
    Array1<int32_t, MNP> NDWK11;  ///< work
    Array2<float, MMAT, MQL>
        DSTMIN;  ///< minimum of the vertical distribution (distribution number 1..100, constituent)
    Array2<float, MMAT, MQL> DSTPOW;  ///< power of the vertical distribution (distribution number 1..100, constituent)
    Array1<int32_t, MNP> NDIST;       ///< vertical distribution number of the node
    Array1<float, MNP> VELW1;         ///< velocity-input work
    Array1<float, MNP> VELW2;         ///< velocity-input work
    Array1<float, MNP> VELW3;         ///< velocity-input work
    Array1<float, MNP> VELW4;         ///< velocity-input work
    Array1<float, MNP> VELW5;         ///< velocity-input work
    Array1<float, MNP> DEPFAC;        ///< depth factor derived by the velocity input
    Array1<float, MNP> DEPFC2;        ///< second depth factor derived by the velocity input
    Array1<float, MNP> X3;            ///< third hydrodynamic value kept by the velocity input
    Array2<float, MEL, 3> DMIN;       ///< x, y and z minimum diffusion per material type (DF cards)
    Array1<float, MNP> ISNDR1;        ///< sand result value
    Array1<float, MNP> ISNDR2;        ///< sand result value
    Array1<float, MNP> EZ;            ///< vertical eddy diffusivity
    Array1<int32_t, MNP> BCCHG;       ///< boundary-value change flag
    Array1<int32_t, MNP> IFIXBC;      ///< node always held at its boundary value (negative node number on its BN card)
    Array1<float, MNP> P2A;           ///< first value of the geometry file's optional second section
    Array1<float, MNP> P2B;           ///< second value of the geometry file's optional second section
    Array2<float, MQL, MNP> CONB;     ///< bed concentrations (constituent, node)
    Array2<float, MQL, MNP> VOLDB;    ///< bed concentrations at the start of the step (constituent, node)
    Array2<float, MQL, MNP> VDOTB;    ///< time derivative of the bed concentrations (constituent, node)
    Array2<float, MQL, MNP> VDOTOB;   ///< bed time derivative at the start of the step (constituent, node)
    Array1<int32_t, MEL> ELORD2;      ///< element order of the geometry file's short layout; 2-byte on file
    Array1<int32_t, MNP> LDWK;        ///< work of the boundary input
    Array1<int32_t, MEL> MATUSE;      ///< 1 when the material type has a DF card

    /// Boundary-node mark of node n (column 0 of VDFAC).
    float& NBOUND(long n) { return VDFAC(n, 0); }
    const float& NBOUND(long n) const { return VDFAC(n, 0); }
};

extern Blknod BLKNOD;

}  // namespace model
