#pragma once
// Reset rules of the global data between model calls. The blocks outlive a model call; each
// function restores one group of members to its start-of-call state and leaves the rest alone.
//
// Kept between model calls (no rule resets them):
// - the solver's saved-step tables NRECL, DTSAV, ISVSTP (BLKSAV), the buffer-file marks NBF,
//   IBFDEL (BLKBUF), the last pivot LPIV, PIVOT (BLKFRN) and the stored factorisation in BLKBUF.
//   The marks are kept as the block defines them, but no buffer file is ever made (the solver
//   keeps its eliminations in memory): NBF stays 0, so BUFFILES' deletion of numbered buffer
//   files never runs on a model call (only the tests set NBF);
// - the solver's and the mesh reader's own state, which their layers hold and the model's file
//   management (model/control/file.hpp) resets none of;
// - the shape-function tables once built and the last request of SHAPE2D, SHAPE3A and SHAPE3B
//   (SHAPE2D_CACHE, SHAPE3_CACHE), and the copy of SHAPE2D's tables that COEF2's lanes make
//   once (model/solver/parallel/coef2_lanes.cpp);
// - the element results of the last matrix passes with the words they were computed from
//   (ELEMENT_REUSE, model/solver/parallel/element_reuse.hpp), which a pass compares before it
//   takes a result again;
// - the members of KEPT (kept.hpp): the origin of the elapsed-time clock, WQMAIN's INITDN,
//   the first-call switches of FILCON and LOAD;
// - the tidal averaging's state TIDAL (tidal.hpp) with its members of BLKDEN;
// - the count of velocity snapshots read since channel 88 was rewound and the step that wrote
//   each snapshot (VELOCITY_INPUT, velocity_input.hpp);
// - the element-order cache file "OPTM_TMP" of the reordering, on disk;
// - every member no rule below names and no input routine sets again (the concentrations CONC,
//   for instance), until the next run's input writes over it.
// Reset at every call besides these rules: the members WQMAIN sets at its start (MAXP, MAXE,
// MAXEQ, NDF, BUFPRE, IBUFU, LUNERR, ALPHA, ITER), the sand size-class count NSCLS (by the
// constituent reader) and every card value (by the input routines).

#include <cstdint>

namespace model {

/// File channels and switches to their "file not named" state: UNSET = -1.0E20, ICTL = 2
/// (CONTROL_CHANNEL), IUZQK = 30 (ZQK_CHANNEL), and 0 for every other channel variable,
/// METMODE, IRSTF, IBINRS and the listing note switch LVNOTE.
void reset_file_channels();

/// The first-call switches of the met reader and of the heat budget's site constants, so that
/// every model call reads its own met data and takes its own site.
void reset_heat_budget();

/// Node and element arrays to their defaults: LAYFR = 1.0; VDFAC = 1.0 and BCV = 0 for the
/// constituents 1..NQAL left by the previous call (none at the first); CORD x, y = UNSET, z = 0;
/// the per-node arrays (SEDR, NDWK11, WIDTH, ..., NFIX, NFIX0, BCFLAG, IFIXBC, NDEP, NBC,
/// VEL(1..3)) = 0 and SNDFLG = 1 over MAXP nodes; the per-element arrays (NOP, TH, AREA, AREA2,
/// ELORD, NCORN, NCORN2, IMAT, LAYREF, NLAYR, EVAPR, NOPS) = 0 over MAXE elements (NCORN2 too,
/// since the mid-side completion reads it for inactive elements, which the geometry input may
/// not reach: no call takes an earlier call's count); CMIN = CPOWER = 1.0.
/// Stops with a message when NQAL, MAXP or MAXE lie outside the blocks' dimensions.
void reset_mesh_arrays();

/// The cohesive-sediment properties of the constituent file (settling law, roughness, layer
/// properties, wind and wave data per material) to 0, so that a model call whose file has no
/// sediment lines does not run on an earlier call's. The constituent reader calls it first.
void reset_sediment_properties();

/// The cohesive bed of nodes 1..np to 0: the initial bed layers, the deposited layers and their
/// counts, and the per-node shear, settling and exchange values. Every model call builds its bed
/// afresh (from its bed cards or its restart file), never on an earlier call's. The initial-
/// condition input calls it first.
void reset_sediment_bed(int32_t np);
/// The same for nodes first..last only (the node ranges may be reset on several threads).
void reset_sediment_bed(int32_t first, int32_t last);

/// The selected-node series SELECTED_SERIES to empty: every model call keeps a series of its
/// own. WQMAIN calls it at the start of every call.
void reset_selected_series();

/// The element-inflow reader PELO_INPUT to "not read": every model run reads the data set it
/// names. WQMAIN calls it at the start of every call.
void reset_pelo_input();

/// The run state of the velocity input (VELOCITY_INPUT.run) to its start, with TC = -TCORR, and,
/// when records_too, the record buffers to 0; the mode, the snapshot count, the snapshot steps
/// and the buffer in use are kept. GETVEL calls it at the first step of every run.
void reset_velocity_input(bool records_too);

// The run-control defaults of every call (density-gradient tables and DENSR, NMAT, NCL, the
// selected-node count, VMIN, VPOWER, NDIST) are set by the run-control input itself, each at
// its step: SEDINIT and INPUT.

}  // namespace model
