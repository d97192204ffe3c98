#pragma once
// The water-quality model's main routine: one call is one complete model run.

#include <cstdint>

namespace model {

/// The steps of a model run, callable one by one (the run itself calls them in order).
namespace wqmain_steps {

/// Which solver an iteration calls.
enum class Solver : int32_t { Front1 = 1, Resol2 = 2, Front3 = 3 };

/// The solver call of an iteration: on return `R1`(e, j) holds the correction of member j at
/// the nodes of equation e.
using SolverCall = void (*)(Solver which);
/// The model's solver call: FRONT(1), RESOL(2) or FRONT(3); a RESOL that re-uses another step
/// (ISAVA 0) first has check_reuse refuse a step that saved nothing.
void call_solver(Solver which);

}  // namespace wqmain_steps

/// One model run: opens the files of the control file "w0.txt", reads every card up to the
/// initial conditions, advances the solution through `NCYC` time steps (passes, iterations,
/// updates, results and restart records) and closes its main files. `solver` solves each
/// iteration (a test may stand in for the model's).
void WQMAIN(wqmain_steps::SolverCall solver = wqmain_steps::call_solver);

namespace wqmain_steps {

/// Start of a step: `VOLD`, `VDOTO`, `VOLDB`, `VDOTOB` := `CONC`, `VDOT`, `CONB`, `VDOTB`.
void keep_start_of_step();
/// Advances `TET` and `THOURS` by `DELT` and sets `TRANS` and `ALTM`.
void set_time_terms();
/// Predictor for every node with an equation: `CONC` += `DELT` * `VDOT`; a value that would go
/// negative keeps its start-of-step value and its rate becomes -(`ALPHA` - 1) * `VDOTO`.
void predictor();
/// `R1SAVE`(i, k) := `R1`(i, k) for the step's loads of every constituent.
void keep_loads();
/// One solution pass `nps` with its iterations (solver choice, update, convergence test), then
/// check_finite; `solver` solves each iteration (a test may stand in for the model's).
void run_pass(int32_t nps, SolverCall solver = call_solver);
/// Ends the run at the first concentration of a member of pass nps that is not a finite
/// number (nodes 1..NP in order, the members in pass order at each node): the line
/// " ERROR -- <name> AT NODE n IS NOT A NUMBER AFTER STEP s" and "STOP in WQMAIN", exit
/// status 1. Results of earlier steps were written already; this step's are not.
void check_finite(int32_t nps);
/// The solver of the current iteration of pass nps; after FRONT(1), `IRESL`(nps) := `ICYC`
/// unless it is -1.
Solver choose_solver(int32_t nps);
/// Adds the corrections of pass nps to `CONC` (clipping at 0, rates, under-relaxation).
/// Returns the number of corrections above their constituent's tolerance.
int32_t apply_corrections(int32_t nps);
/// Junction elements: the mid-side values of nodes 8 and 4 become means of their neighbours.
void average_junctions();
/// Whether step icyc writes a results record (`ICYC` >= `IRSAV`, a multiple of `ISAVF`).
bool results_due(int32_t icyc);
/// One whole time step `ICYC`.
void run_step(SolverCall solver = call_solver);

}  // namespace wqmain_steps

}  // namespace model
