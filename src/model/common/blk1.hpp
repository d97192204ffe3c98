#pragma once
// Block BLK1: counts, switches, channels and the rate tables per material type.

#include <cstdint>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blk1 {
    Array3<float, MQL, 8, MMAT + 1, 1, 1, 0>
        RATEQ;  ///< water-column rates (constituent, slot, material type 0..100), per second
    Array3<float, MQL, 8, MMAT + 1, 1, 1, 0> RATEB;  ///< bed rates (constituent, slot, material type 0..100)
    Array1<float, MMAT + 1, 0> ALGEXT;               ///< fourth ALGAE value per material type 0..100
    Array1<float, MMAT + 1, 0> T90DARK;              ///< coliform dark-decay time per material type 0..100, hours
    Array1<float, MMAT + 1, 0> COLLIT;               ///< coliform light coefficient per material type 0..100
    Array1<float, MMAT + 1, 0> EXTTYP;               ///< light extinction per material type 0..100
    int32_t NP = 0;                                  ///< node count of the model mesh (surface plus generated nodes)
    int32_t NE = 0;                                  ///< element count of the model mesh
    int32_t IIC = 0;      ///< initial-condition source: restart channel, 100 per-node cards, -100 one uniform card
    int32_t NQAL = 0;     ///< number of constituents, at most 20
    int32_t NCN = 0;      ///< node count of the element being processed
    int32_t NMAT = 0;     ///< highest material type given on a DF card
    int32_t NSZF = 0;     ///< number of equations
    int32_t ITER = 0;     ///< iteration number within the current pass
    int32_t NDP = 0;      ///< layering option of the C1 card
    int32_t IPRT = 0;     ///< print option of the C1 card
    int32_t MAXP = 0;     ///< node limit (MNP)
    int32_t MAXE = 0;     ///< element limit (MEL)
    int32_t IRSTOUT = 0;  ///< restart-output channel (0 = none)
    int32_t NCL = 0;      ///< number of continuity lines
    float RIWORK = 0.0f;  ///< work word
    int32_t IRESU = 0;    ///< results channel (0 = none)
    int32_t NITN = 0;     ///< maximum iterations per pass and step
    int32_t IBUFU = 0;    ///< solver buffer-file channel
    int32_t NSTEPS = 0;   ///< time steps done
    float DELT = 0.0f;    ///< time step, seconds (0 = steady state)
    float ALTM = 0.0f;    ///< ALPHA / DELT, 0 when DELT is 0, 1/s
    float VTIME = 0.0f;   ///< work time of the velocity input
    float TET = 0.0f;     ///< model clock, hour of the day
    int32_t NESURF = 0;   ///< highest element number of the surface mesh
    int32_t NPSURF = 0;   ///< node count of the surface mesh
    int32_t NPTOP = 0;    ///< work count
    int32_t NEMIN = 0;    ///< smallest element number of the geometry (preset 45000)
    int32_t NPMIN = 0;    ///< smallest node number of the geometry (preset 100000)
    float VPOWER = 0.0f;  ///< power of the vertical velocity distribution (VD card; default 1.0)
    float VMIN = 0.0f;    ///< minimum of the vertical velocity distribution (VD card; default 1.0)
    float VFAC1 = 0.0f;   ///< factor set to 1.0 by the run-control input
    float VFAC2 = 0.0f;   ///< factor read by the bed-shear routine
    float EDDY1 = 0.0f;   ///< first parameter of the vertical diffusion distribution (VD card)
    float EDDY2 = 0.0f;   ///< second parameter of the vertical diffusion distribution (VD card)
    float EDDY3 = 0.0f;   ///< third parameter of the vertical diffusion distribution (VD card)
    int32_t NPRTF = 0;    ///< print frequency (0 replaced by 1)
    int32_t MAXEQ = 0;    ///< equation limit, 100000
    int32_t LUNERR = 0;   ///< channel of the front-width and equation-count reports (the console)
    float ELEV = 0.0f;    ///< reference water-surface elevation
    int32_t IGEO = 0;     ///< channel of the geometry file (0 = none)
    int32_t I3DGEO = 0;   ///< channel of the input three-dimensional geometry file (0 = none)
    int32_t O3DGEO = 0;   ///< channel of the output three-dimensional geometry file (0 = none)
    int32_t O2DGEO = 0;   ///< channel of the output two-dimensional geometry file (0 = none)
    int32_t IBUFU0 = 0;   ///< buffer-file channel chosen by the file handling (9)
    int32_t ICTL = 0;     ///< channel of the control file
    int32_t LOUT = 0;     ///< channel of the listing (0 = none)
    int32_t NCYC = 0;     ///< number of time steps of the run
    int32_t NPALL = 0;    ///< node count for the column weights
    int32_t NEALL = 0;    ///< element count for the column weights
    int32_t IVEL = 0;     ///< channel of the velocity file (0 = none)
    int32_t NITNC = 0;    ///< copy of NITN per pass
    int32_t IRSAV = 0;    ///< first step whose results are saved
    int32_t IBC = 0;      ///< channel of the alternate card file (0 = none)
    int32_t IOPTZD = 0;   ///< switch printed in the listing heading; nothing sets it (stays 0)
    int32_t IRSTF = 0;    ///< 1 when a restart file is read
    float ZDEP = 0.0f;    ///< depth below the surface of the current integration point
    float UNSET = 0.0f;   ///< -1.0E20, marker of a coordinate not yet defined
    float XSCL = 0.0f;    ///< x coordinate scale factor (0 replaced by 1)
    float YSCL = 0.0f;    ///< y coordinate scale factor (0 replaced by 1)
    float ZSCL = 0.0f;    ///< z coordinate scale factor (0 replaced by 1)
    float USCL = 0.0f;    ///< x velocity factor (0 replaced by 1)
    float VSCL = 0.0f;    ///< y velocity factor (0 replaced by 1)
    float WSCL = 0.0f;    ///< vertical velocity factor (0 replaced by 1)
    int32_t ICWORK = 0;   ///< work word
    int32_t NE3D = 0;     ///< element count kept with the three-dimensional geometry file
    int32_t NSTART = 0;   ///< starting step of the C3 card (read and printed only)
    int32_t LIN = 0;      ///< channel from which the time-step cards are read
    int32_t ISAVF = 0;    ///< save frequency (at least 1)
    int32_t ICYC = 0;     ///< current time step, 0 during input
    int32_t MBAND = 0;    ///< velocity-input switch of the C1 card
    float TCORR = 0.0f;   ///< velocity time correction, hours
    float TEND = 0.0f;    ///< end time on the velocity file (0 replaced by 1.0E10), hours
    int32_t ITAUTO = 0;   ///< 1 when the velocity input added a temperature constituent
    int32_t ISAUTO = 0;   ///< 1 when the velocity input added a salinity constituent
    int32_t ISSPS = 0;    ///< selected-output start step
    int32_t ISSPF = 0;    ///< selected-output frequency (0 replaced by 1)
    float THOURS = 0.0f;  ///< starting hour plus elapsed hours
    int32_t IMASS = 0;    ///< channel of the mass output (0 = none)
    int32_t IOVF = 0;     ///< 1 when an IOV card was read
    int32_t ISVWQ = 0;    ///< 1 when an SVWQONLY card was read
};

extern Blk1 BLK1;

}  // namespace model
