// Whole model calls on a basin whose middle element is a junction element, in a current: the
// iterations that re-solve with the stored factors give what a fresh factorisation at every
// iteration gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/common/blknod.hpp"
#include "model/control/wqmain.hpp"
#include "model/runs/model_run_fixture.hpp"
#include "model/solver/front.hpp"
#include "model/solver/solve.hpp"

namespace {

using namespace modelrun;

// Every solve of the run made by a fresh factorisation.
void always_front(model::wqmain_steps::Solver) {
    int32_t one = 1;
    model::solve_front(one);
}

class JunctionRun : public ModelRunTest {
protected:
    // Three quadrilaterals along x, the middle one a junction element (code 904); a current of
    // 0.2 m/s along x; the tracer held at 1 at node 1; four half-hour steps of three iterations
    // (the second and third re-solve unless every solve factorises).
    std::vector<Record> run_basin(model::wqmain_steps::SolverCall solver) {
        Mesh mesh = quad_basin(3, 1, 100.0, 50.0);
        mesh.elements[1].imat = 904;
        write_grid(mesh);
        ConstituentFile f = conservative_tracer();
        ControlDeck d;
        d.nitn = 3;
        d.ic = {0.0};
        d.steps = {0.5, 0.5, 0.5, 0.5};
        std::vector<std::string> c = control_lines(d);
        for (std::string& l : c)
            if (l.rfind("IV", 0) == 0) l = card("IV", {"0", "0.2", "0.", "0.", "2."});
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it->rfind("DT", 0) == 0) it = c.insert(it + 1, card("BN", {"-1", "1."}));
        write_files(constituent_lines(f), c);
        const Outcome o = run(solver);
        EXPECT_FALSE(o.stopped) << o.status << " " << o.message;
        return results();
    }
};

TEST_F(JunctionRun, ReSolvedIterationsEqualFreshFactorisations) {
    const std::vector<Record> resolved = run_basin(model::wqmain_steps::call_solver);
    const std::vector<Record> fresh = run_basin(always_front);
    ASSERT_EQ(resolved.size(), 4u);
    ASSERT_EQ(fresh.size(), resolved.size());
    double worst = 0.0, largest = 0.0;
    for (std::size_t r = 0; r < fresh.size(); ++r) {
        ASSERT_EQ(fresh[r].values.size(), resolved[r].values.size());
        for (std::size_t n = 0; n < fresh[r].values[0].size(); ++n) {
            worst = std::max(worst, std::fabs(double(fresh[r].values[0][n]) - resolved[r].values[0][n]));
            largest = std::max(largest, std::fabs(double(fresh[r].values[0][n])));
        }
    }
    RecordProperty("largest_difference", figure(worst));
    EXPECT_LT(worst, 1e-5 * largest);
    // The tracer has crossed the junction into the third element (its far corner, node 7).
    EXPECT_GT(fresh.back().values[0][6], 1e-4);
}

}  // namespace
